#pragma once
// The vector loops of the best fit's screening, built for the processor they
// run on (engine/KernelPath.h); every build gives the same bits.
#include <cstdint>

#include "engine/KernelPath.h"

namespace ostrevy::bestfit {
OSTREVY_KERNEL_NAMESPACE_BEGIN

// out[k] = screen::ScreenLog(y[k] + e), k in [0, n), for y[k] + e in the
// screening logarithm's range (positive normal doubles).
void ShiftedLogs(const double* y, std::int32_t n, double e, double* out);
// out[k] = screen::ScreenLog(b - y[k]), likewise.
void ReflectedLogs(const double* y, std::int32_t n, double b, double* out);

// The largest of a[k] + b[k], k in [0, n), NaN passed over; -infinity when
// none. The largest of the same rounded sums, so the same value on every
// build.
double LargestSum(const double* a, const double* b, std::int32_t n);

// out[b] = the largest of p[k], k in block b of `block` values ([b block,
// min(n, (b + 1) block))), NaN passed over; -infinity when none.
void BlockMaxima(const double* p, std::int32_t n, std::int32_t block, double* out);

// The sum of p[k], k in [0, n), in eight chains (a screening's sum: any
// order keeps within the usual bound of a sum's rounding).
double SumOf(const double* p, std::int32_t n);

// out[0] += the sum of |p[k]|, out[1] = the larger of out[1] and every |p[k]|
// (eight chains, for error bounds).
void AddMagnitudes(const double* p, std::int32_t n, double out[2]);

// With p[i] = ln d_i, i = 1..n: p[i] becomes base plus the running sum of
// the logarithms below i, minus (i - 1 + shift) ln d_i (above: base plus
// the sum above i, minus (n - i + shift) ln d_i). The running sums run in
// four chains over the quarters of 1..n (counted from n downwards for the
// sums above), each in its order, joined at the end from base: the same bits
// on every build. Returns base plus the sum of all n logarithms.
double QuarterParts(double* p, std::int32_t n, bool above, double base = 0, std::int32_t shift = 0);

// The terms of the Newton steps' log product with the mode held at yr, for
// the values y[k], k in [0, n), on one side of it, in double exactly as
// the scalar form writes them. Below the mode (above = false; t = the lower
// bound a): d = y - t, diff = y - yr, dr = yr - t; above it (t = the upper
// bound b): d = t - y, diff = y - yr, dr = t - yr. q = d / dr; arg[k] is q
// when q < 0.5 (its logarithm is taken; q > 0), else diff / dr below the
// mode and -diff / dr above it (its log1p is taken; never above 0);
// first[k] = diff / (d dr) and second[k] = first[k] (d + dr) / (d dr).
void NewtonTerms(const double* y, std::int32_t n, double yr, double t, double dr, bool above, double* arg,
                 double* first, double* second);

OSTREVY_KERNEL_NAMESPACE_END
}  // namespace ostrevy::bestfit
