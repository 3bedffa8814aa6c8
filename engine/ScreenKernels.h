#pragma once
// Double-precision loops behind the screening of the log products: the
// logarithms of the distances from a bound to every sample value, and running
// sums of them. Each loop is built for the processor it runs on (vector
// instructions where there are any); the results and their error bounds are
// the same on every build.
#include <cstdint>
#include <vector>

#include "engine/KernelPath.h"
#include "text/Extended.h"

namespace ostrevy::screen {
OSTREVY_KERNEL_NAMESPACE_BEGIN

// Unit roundoff of double.
constexpr double kUd = 0x1p-53;

// A value of extended split into two doubles, x = hi + lo exactly, when it is
// 0 or its magnitude lies in [2^-900, 2^900]; false otherwise.
bool Split(extended x, double& hi, double& lo);

// The sample values Z[first..first+n-1] split as above, with room for the
// loops' padding. exact is false when some value cannot be split.
struct SplitSample {
  std::vector<double> hi, lo;
  bool exact = false;
  void Reset(const extended* z, std::int32_t n);
};

// For j in [0, n): the distance d[j] = t - z[j] (above = true) or z[j] - t
// (above = false), formed as (th - zh[j]) + (tl - zl[j]) from the split
// values, and l[j] = ln d[j]. Returns false unless every d[j] lies in
// [2^-1000, 2^1000] and is at least 2^-26 (|th| + |zh[j]|); then the
// relative error of d[j] is below 2.0001 ud and |l[j] - ln(t - z[j])| is
// below 5 ud + ud |l[j]| (the logarithm's own error is below 2.5 ud + ud
// |l[j]|). d and l need room for n values.
bool DistanceLogs(const SplitSample& z, std::int32_t n, double th, double tl, bool above, double* d, double* l);

// DistanceLogs for j in [first, n) only (d and l below first untouched).
bool DistanceLogsFrom(const SplitSample& z, std::int32_t first, std::int32_t n, double th, double tl, bool above,
                      double* d, double* l);

// The sum of x[0..n-1] and of |x|, in some order (so the usual bound
// (n - 1) ud sum |x| holds for the rounding of the first).
void SumAndMagnitude(const double* x, std::int32_t n, double& sum, double& mag);

// The sum of the differences x[j] - shift over j in [0, n), each rounded
// once, and of their magnitudes. The differences are added in eight chains
// (every eighth one), joined pairwise, and the last n mod 8 one by one, so
// the rounding of either sum lies within (n / 8 + 10) ud of the sum of the
// magnitudes of the rounded differences, to first order.
void ShiftedSumAndMagnitude(const double* x, std::int32_t n, double shift, double& sum, double& mag);

// Room for n values as SuffixSums needs it: a multiple of 8.
std::int32_t Padded(std::int32_t n);

// out[j] = sum of x[j+1..n-1] (a suffix sum, out[n-1] = 0), and the same for
// |x| into mag. x, out and mag have room for Padded(n) values, x zeros past n. Summed in several independent chains that are joined at the
// end; every out[j] is a sum of the same terms in some order, so the usual
// bound (n - 1) ud sum |x| holds for its rounding.
void SuffixSums(const double* x, std::int32_t n, double* out, double* mag);

// The screening value and rounding bound of every candidate j in [0, n):
//   value[j] = left[j] + (right[j] - (n - 1 - j) l[j]),
//   bound[j] = (magLeft[j] + magRight[j] + (n - 1 - j) |l[j]| + n) c,
// and floor = the largest value[j] - bound[j] + penalty[j]. penalty[j] is 0
// for a candidate and -infinity for an index that cannot win. value and
// bound may be right and magRight (the sums replaced in place).
double CandidateValues(const double* left, const double* magLeft, const double* right, const double* magRight,
                       const double* l, const double* penalty, std::int32_t n, double c, double* value,
                       double* bound);

// The number of candidates j (penalty[j] == 0) with value[j] + bound[j] >=
// floor, and the first of them in first (n when none).
std::int32_t CountNear(const double* value, const double* bound, const double* penalty, std::int32_t n,
                       double floor, std::int32_t& first);

// The sum behind the slope in b, sum over j = r+1..n-1 of
// (z[j] - z[r]) / (d[r] d[j]), with d the distances that DistanceLogs gave
// for an upper bound t: sum, and a slack such that the sum formed in extended
// from the unsplit values (Engine::SumDUpper) lies in [sum - slack,
// sum + slack].
void SumDUpperScreen(const SplitSample& z, std::int32_t r, std::int32_t n, const double* d, double& sum,
                     double& slack);

// SumDUpperScreen's sums over j = begin..end-1 only (begin > r): out[0] the
// sum of (z[j] - z[r]) / d[j], out[1] the sum of their magnitudes, out[2]
// the sum of 1 / d[j], out[3] the largest |zh[j]|; zeros when empty. The
// bound of SumDUpperScreen holds for the parts added up.
void SumDUpperPart(const SplitSample& z, std::int32_t r, std::int32_t begin, std::int32_t end, const double* d,
                   double out[4]);

// Powers of the reciprocal distances that the tail model keeps.
constexpr int kTailTerms = 12;

// Sums over j = begin..end-1 (end > begin) of the distances d[j] and
// logarithms l[j] that DistanceLogs gave for an upper bound t:
//   p[k] = sum of d[j]^-(k+1), q[k] = sum of w[j] d[j]^-(k+1), k = 0..kTailTerms,
//   with w[j] = z[j] - z[begin] >= 0 formed from the split values;
//   sumLog = sum of l[j], magLog = sum of |l[j]|; minDistance the smallest d[j].
// Each power carries at most 4.01 (k + 1) ud relative error (d's own
// 2.0001 ud included), each w at most 2 ud relative plus
// 2 ud^2 (|zh[j]| + |zh[begin]|), and each sum (end - begin) ud of its
// magnitudes.
struct TailMomentSums {
  double p[kTailTerms + 1];
  double q[kTailTerms + 1];
  double sumLog, magLog, minDistance;
};
void TailMoments(const SplitSample& z, std::int32_t begin, std::int32_t end, const double* d, const double* l,
                 TailMomentSums& out);

// Bounds on the values that the bracket limit for the upper bound compares
// (Engine::UpperBoundLimit): for each k in [0, n - 1) with a partner j =
// partner[k] >= 0 (the first later index whose value differs), the value
// v_k = (z_j - d z_k) / (1 - d), d = ((z_k - a) / (z_j - a))^p,
// p = (first + k) / (cnt - first - k), formed in extended, lies in
// [vlo[k], vhi[k]]. lnLeft holds ln(z - a) from DistanceLogs. A pair without
// a partner gets -infinity twice; a pair the screening cannot bound gets
// [-infinity, infinity].
void UpperLimitScreen(const SplitSample& z, const double* lnLeft, const std::int32_t* partner,
                      std::int32_t n, std::int32_t first, std::int32_t cnt, double* vlo, double* vhi);

OSTREVY_KERNEL_NAMESPACE_END
}  // namespace ostrevy::screen
