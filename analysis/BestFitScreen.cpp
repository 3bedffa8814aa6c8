/*
 * Does the bulk arithmetic of the best-fit search on plain double arrays: logs of shifted or
 * reflected values, sums, maxima, running sums rewritten in place, and the per-value terms of a
 * Newton step. The functions at the end forward to workers in the unnamed namespace, which hold
 * the loops and carry the vector marking. Nothing is kept between calls, so all results go back
 * through the return value or the caller's arrays. Those arrays are declared __restrict in the
 * workers and must not overlap where one of them is written.
 */
#include "analysis/BestFitScreen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/KernelPath.h"
#include "engine/ScreenLog.h"

namespace ostrevy::bestfit {
OSTREVY_KERNEL_NAMESPACE_BEGIN

namespace {

OSTREVY_VECTOR_CLONES void ShiftedLogsV(const double* __restrict y, std::int32_t n, double e,
                                        double* __restrict out) {
  for (std::int32_t k = 0; k < n; ++k) out[k] = screen::ScreenLog(y[k] + e);
}

// The logs cannot be taken in place, because out must be storage apart from y.
OSTREVY_VECTOR_CLONES void ReflectedLogsV(const double* __restrict y, std::int32_t n, double b,
                                          double* __restrict out) {
  for (std::int32_t k = 0; k < n; ++k) out[k] = screen::ScreenLog(b - y[k]);
}

OSTREVY_VECTOR_CLONES double LargestSumV(const double* __restrict a, const double* __restrict b, std::int32_t n) {
  constexpr int kChains = 8;
  double m[kChains];
  // Minus infinity is below any finite sum, so an empty range returns it. A NaN sum fails the
  // comparison below and is passed over.
  for (double& x : m) x = -std::numeric_limits<double>::infinity();
  std::int32_t k = 0;
  for (; k + kChains <= n; k += kChains)
    for (int c = 0; c < kChains; ++c) {
      const double v = a[k + c] + b[k + c];
      m[c] = v > m[c] ? v : m[c];
    }
  for (; k < n; ++k) {
    const double v = a[k] + b[k];
    m[0] = v > m[0] ? v : m[0];
  }
  double best = m[0];
  for (int c = 1; c < kChains; ++c) best = m[c] > best ? m[c] : best;
  return best;
}

// Writes one maximum per started block, so out needs n / block entries rounded up: n = 10 with
// block = 4 gives three, the last from two values. block must be positive, or lo would never reach
// n.
OSTREVY_VECTOR_CLONES void BlockMaximaV(const double* __restrict p, std::int32_t n, std::int32_t block,
                                        double* __restrict out) {
  constexpr int kChains = 8;
  for (std::int32_t b = 0, lo = 0; lo < n; ++b, lo += block) {
    const std::int32_t hi = std::min(n, lo + block);
    double m[kChains];
    for (double& x : m) x = -std::numeric_limits<double>::infinity();
    std::int32_t k = lo;
    for (; k + kChains <= hi; k += kChains)
      for (int c = 0; c < kChains; ++c) m[c] = p[k + c] > m[c] ? p[k + c] : m[c];
    for (; k < hi; ++k) m[0] = p[k] > m[0] ? p[k] : m[0];
    double best = m[0];
    for (int c = 1; c < kChains; ++c) best = m[c] > best ? m[c] : best;
    out[b] = best;
  }
}

// Eight separate partial sums let the loop use vector lanes without regrouping additions. With n =
// 10 each chain takes one value and m[0] also takes the last two. The rounding can therefore
// differ from a plain left-to-right sum.
OSTREVY_VECTOR_CLONES double SumOfV(const double* __restrict p, std::int32_t n) {
  constexpr int kChains = 8;
  double m[kChains] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::int32_t k = 0;
  for (; k + kChains <= n; k += kChains)
    for (int c = 0; c < kChains; ++c) m[c] += p[k + c];
  for (; k < n; ++k) m[0] += p[k];
  return ((m[0] + m[1]) + (m[2] + m[3])) + ((m[4] + m[5]) + (m[6] + m[7]));
}

OSTREVY_VECTOR_CLONES void AddMagnitudesV(const double* __restrict p, std::int32_t n, double* __restrict out) {
  constexpr int kChains = 8;
  double sum[kChains] = {0, 0, 0, 0, 0, 0, 0, 0}, top[kChains] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::int32_t k = 0;
  for (; k + kChains <= n; k += kChains)
    for (int c = 0; c < kChains; ++c) {
      const double a = std::fabs(p[k + c]);
      sum[c] += a;
      top[c] = a > top[c] ? a : top[c];
    }
  for (; k < n; ++k) {
    const double a = std::fabs(p[k]);
    sum[0] += a;
    top[0] = a > top[0] ? a : top[0];
  }
  // Adds to what out already holds: out[0] gathers the sum of magnitudes and out[1] the largest
  // one. The caller must set both before the first call and can then cover an array in several
  // calls.
  for (int c = 0; c < kChains; ++c) {
    out[0] += sum[c];
    out[1] = top[c] > out[1] ? top[c] : out[1];
  }
}

// Four lanes, one for each quarter's chain.
typedef double Quarters __attribute__((vector_size(32)));

// Works on p[1] to p[n]; p[0] is not touched. Each value l becomes base plus the sum of the values
// before it, less (their count + shift) * l, where "before" means lower indices, or higher ones
// when above is set. With base and shift 0, the values 1, 2, 4 become 0, -1, -5, or 4, 2, 0 from
// above; both return 7.
OSTREVY_VECTOR_CLONES double QuarterPartsV(double* __restrict p, std::int32_t n, bool above, double base,
                                           std::int32_t shift) {
  const std::int32_t q = (n + 3) / 4;
  const std::int32_t step = above ? -1 : 1;
  std::int32_t first[4], count[4];
  for (int c = 0; c < 4; ++c) {
    first[c] = above ? n - c * q : 1 + c * q;
    const std::int32_t last = above ? std::max(1, n - (c + 1) * q + 1) : std::min(n, (c + 1) * q);
    // Short arrays leave late quarters empty: n = 5 gives q = 2 and counts 2, 2, 1, 0. The clamp
    // keeps such a count from going negative, and common is then 0, so the four-lane loops do not
    // read out of range.
    count[c] = std::max(0, above ? first[c] - last + 1 : last - first[c] + 1);
  }
  const std::int32_t common = std::min(std::min(count[0], count[1]), std::min(count[2], count[3]));
  // Each quarter's total, in the order of its running sum.
  Quarters total = {0, 0, 0, 0};
  for (std::int32_t k = 0; k < common; ++k) {
    const std::int32_t d = step * k;
    total += Quarters{p[first[0] + d], p[first[1] + d], p[first[2] + d], p[first[3] + d]};
  }
  double tail[4] = {total[0], total[1], total[2], total[3]};
  for (int c = 0; c < 4; ++c)
    for (std::int32_t k = common; k < count[c]; ++k) tail[c] += p[first[c] + step * k];
  double offsets[4];
  double joined = base;
  // A quarter's running sum starts from the totals of the quarters before it, so this first pass
  // must finish before the second overwrites p.
  for (int c = 0; c < 4; ++c) {
    offsets[c] = joined;
    joined += tail[c];
  }
  const Quarters offset = {offsets[0], offsets[1], offsets[2], offsets[3]};
  // The weight of each chain's value: i - 1, or n - i above; it grows by one
  // a step either way (exact in double).
  Quarters weight;
  for (int c = 0; c < 4; ++c) weight[c] = (above ? n - first[c] : first[c] - 1) + shift;
  Quarters partial = {0, 0, 0, 0};
  for (std::int32_t k = 0; k < common; ++k) {
    const std::int32_t d = step * k;
    const Quarters l = {p[first[0] + d], p[first[1] + d], p[first[2] + d], p[first[3] + d]};
    const Quarters out = (partial + offset) - weight * l;
    for (int c = 0; c < 4; ++c) p[first[c] + d] = out[c];
    // Added after the output is formed, so a value is not part of its own running sum. l was read
    // before p was overwritten.
    partial += l;
    weight += 1;
  }
  for (int c = 0; c < 4; ++c) {
    double part = partial[c];
    for (std::int32_t k = common; k < count[c]; ++k) {
      const std::int32_t i = first[c] + step * k;
      const double l = p[i];
      p[i] = (part + offsets[c]) - static_cast<double>((above ? n - i : i - 1) + shift) * l;
      part += l;
    }
  }
  return joined;
}

// The direction is a template parameter, so the loop does not test it at run time. Both d and dr
// must be nonzero, since they are divisors.
template <bool Above>
OSTREVY_VECTOR_CLONES void NewtonTermsT(const double* __restrict y, std::int32_t n, double yr, double t, double dr,
                                        double* __restrict arg, double* __restrict first, double* __restrict second) {
  for (std::int32_t k = 0; k < n; ++k) {
    const double d = Above ? t - y[k] : y[k] - t;
    const double diff = y[k] - yr;
    const double q = d / dr;
    // With dr the distance from yr to t, this is q itself below 0.5 and q - 1 otherwise. Near q =
    // 1 the latter comes from diff, which avoids the cancellation of subtracting 1 from a rounded
    // quotient. For t = 0, yr = 4, y = 3 from below, q = 0.75 and arg = -0.25.
    arg[k] = q < 0.5 ? q : (Above ? -diff : diff) / dr;
    const double dd = diff / (d * dr);
    // The derivative of ln(d / dr) in t, with the same sign on both sides.
    first[k] = dd;
    // Equals 1/dr^2 - 1/d^2 from below, the second derivative in t, but the negative of that
    // derivative from above, so a caller must account for the side.
    second[k] = dd * (d + dr) / (d * dr);
  }
}

}  // namespace

void NewtonTerms(const double* y, std::int32_t n, double yr, double t, double dr, bool above, double* arg,
                 double* first, double* second) {
  if (above) {
    NewtonTermsT<true>(y, n, yr, t, dr, arg, first, second);
  } else {
    NewtonTermsT<false>(y, n, yr, t, dr, arg, first, second);
  }
}

// The returned total can be the base of a following stretch, with shift raised by n, to carry one
// running sum across both.
double QuarterParts(double* p, std::int32_t n, bool above, double base, std::int32_t shift) {
  return QuarterPartsV(p, n, above, base, shift);
}

double SumOf(const double* p, std::int32_t n) { return SumOfV(p, n); }

void AddMagnitudes(const double* p, std::int32_t n, double out[2]) { AddMagnitudesV(p, n, out); }

void BlockMaxima(const double* p, std::int32_t n, std::int32_t block, double* out) { BlockMaximaV(p, n, block, out); }

double LargestSum(const double* a, const double* b, std::int32_t n) { return LargestSumV(a, b, n); }

void ReflectedLogs(const double* y, std::int32_t n, double b, double* out) { ReflectedLogsV(y, n, b, out); }

void ShiftedLogs(const double* y, std::int32_t n, double e, double* out) { ShiftedLogsV(y, n, e, out); }

OSTREVY_KERNEL_NAMESPACE_END
}  // namespace ostrevy::bestfit
