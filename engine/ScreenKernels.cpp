#include "engine/ScreenKernels.h"
#include "engine/KernelPath.h"
#include "engine/ScreenLanes.h"
#include "engine/ScreenLog.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

// Each loop below is compiled twice, for processors with AVX2 and for any
// x86-64, and the loader picks the build once. Plain loops only: the
// compiler's vectoriser does the rest.

namespace ostrevy::screen {
OSTREVY_KERNEL_NAMESPACE_BEGIN
namespace {

// e^x for x in [-708, 0], without branches. x = k ln 2 + r with k an integer
// and |r| <= 0.3466 + 2^-40; e^r by its Taylor series cut after r^13/13!
// (relative error below 0.04 ud). r carries at most 0.8 ud absolute, the
// series' rounding at most 3 ud relative, the scaling by 2^k none: in all
// |ScreenExp(x) / e^x - 1| < 4 ud.
inline double ScreenExp(double x) {
  constexpr double kShift = 0x1.8p52;
  const double t = x * 0x1.71547652b82fep0 + kShift;  // x / ln 2 rounded to an integer, in the low bits
  const double k = t - kShift;
  const double r = (x - k * kLn2Hi) - k * kLn2Lo;
  double p = 1.0 / 6227020800;  // 1/13!
  p = p * r + 1.0 / 479001600;
  p = p * r + 1.0 / 39916800;
  p = p * r + 1.0 / 3628800;
  p = p * r + 1.0 / 362880;
  p = p * r + 1.0 / 40320;
  p = p * r + 1.0 / 5040;
  p = p * r + 1.0 / 720;
  p = p * r + 1.0 / 120;
  p = p * r + 1.0 / 24;
  p = p * r + 1.0 / 6;
  p = p * r + 0.5;
  p = p * r + 1;
  p = p * r + 1;
  const std::uint64_t ki = std::bit_cast<std::uint64_t>(t) - std::bit_cast<std::uint64_t>(kShift);
  return p * std::bit_cast<double>((ki + 1023) << 52);
}

// 1 - e^x for x <= 0, within 80 ud relative, without branches. For
// x >= -1/2: -x (1 + x/2! + ... + x^15/16!), the series of e^x - 1 divided
// by x cut after x^15/16! (relative error below 0.01 ud); by Horner's rule
// with rounded coefficients the sum (at least 0.78) carries at most
// 34 ud sum |c_k x^k| < 45 ud, i.e. 58 ud relative, and the product ud more.
// Below -1/2: 1 - ScreenExp(x), e^x <= 0.61 within 4 ud relative, so
// 1 - e^x >= 0.39 within 7.3 ud relative (the subtraction included).
inline double ScreenOneMinusExp(double x) {
  double p = 1.0 / 20922789888000;  // 1/16!
  p = p * x + 1.0 / 1307674368000;
  p = p * x + 1.0 / 87178291200;
  p = p * x + 1.0 / 6227020800;
  p = p * x + 1.0 / 479001600;
  p = p * x + 1.0 / 39916800;
  p = p * x + 1.0 / 3628800;
  p = p * x + 1.0 / 362880;
  p = p * x + 1.0 / 40320;
  p = p * x + 1.0 / 5040;
  p = p * x + 1.0 / 720;
  p = p * x + 1.0 / 120;
  p = p * x + 1.0 / 24;
  p = p * x + 1.0 / 6;
  p = p * x + 0.5;
  p = p * x + 1;
  const double small = -x * p;
  const double large = 1 - ScreenExp(std::max(x, -708.0));
  return x >= -0.5 ? small : large;
}

template <bool Above>
OSTREVY_VECTOR_CLONES bool DistanceLogsT(const double* __restrict zh, const double* __restrict zl, std::int32_t n,
                                         double th, double tl, double* __restrict d, double* __restrict l) {
  const double ath = std::fabs(th);
  std::uint64_t bad = 0;
  for (std::int32_t j = 0; j < n; ++j) {
    const double dj = Above ? (th - zh[j]) + (tl - zl[j]) : (zh[j] - th) + (zl[j] - tl);
    const double floor = std::max(0x1p-1000, 0x1p-26 * (ath + std::fabs(zh[j])));
    bad |= static_cast<std::uint64_t>(!((dj >= floor) & (dj <= 0x1p1000)));
    d[j] = dj;
    l[j] = ScreenLog(dj);
  }
  return bad == 0;
}

[[gnu::always_inline]] inline Lanes Splat(double x) { return Lanes{} + x; }
[[gnu::always_inline]] inline double MaxOf(Lanes v) {
  double m = v[0];
  for (int k = 1; k < kLanes; ++k) m = m > v[k] ? m : v[k];
  return m;
}
[[gnu::always_inline]] inline double SumOf(Lanes v) {
  return ((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7]));
}

// ShiftD: lane k of the result is lane k + D of v, zero past the end (index 8 of the
// pair selects the zero). __builtin_shufflevector is understood by GCC and
// Clang alike.
[[gnu::always_inline]] inline Lanes Shift1(Lanes v, Lanes zero) {
  return __builtin_shufflevector(v, zero, 1, 2, 3, 4, 5, 6, 7, 8);
}
[[gnu::always_inline]] inline Lanes Shift2(Lanes v, Lanes zero) {
  return __builtin_shufflevector(v, zero, 2, 3, 4, 5, 6, 7, 8, 8);
}
[[gnu::always_inline]] inline Lanes Shift4(Lanes v, Lanes zero) {
  return __builtin_shufflevector(v, zero, 4, 5, 6, 7, 8, 8, 8, 8);
}

// Suffix sums block by block from the end: within a block of eight the sums
// of the later values by shifts and additions, then the sum of all later
// blocks added. Each out[j] is a sum of x[j+1..] in some order.
OSTREVY_VECTOR_CLONES void SuffixSumsV(const double* __restrict x, std::int32_t padded, double* __restrict out,
                                       double* __restrict mag) {
  const Lanes zero{};
  double carry = 0, carryMag = 0;
  for (std::int32_t j = padded - kLanes; j >= 0; j -= kLanes) {
    const Lanes v = Load(x + j);
    const Lanes a = Abs(v);
    Lanes t = Shift1(v, zero);  // the next value
    Lanes m = Shift1(a, zero);
    t += Shift1(t, zero);  // the next two
    m += Shift1(m, zero);
    t += Shift2(t, zero);  // the next four
    m += Shift2(m, zero);
    t += Shift4(t, zero);  // all later ones
    m += Shift4(m, zero);
    Store(out + j, t + carry);
    Store(mag + j, m + carryMag);
    carry += t[0] + v[0];
    carryMag += m[0] + a[0];
  }
}

OSTREVY_VECTOR_CLONES void SumAndMagnitudeV(const double* __restrict x, std::int32_t n, double out[2]) {
  Lanes sum{}, mag{};
  std::int32_t j = 0;
  for (; j + kLanes <= n; j += kLanes) {
    const Lanes v = Load(x + j);
    sum += v;
    mag += Abs(v);
  }
  double s = SumOf(sum), m = SumOf(mag);
  for (; j < n; ++j) {
    s += x[j];
    m += std::fabs(x[j]);
  }
  out[0] = s;
  out[1] = m;
}

OSTREVY_VECTOR_CLONES void ShiftedSumV(const double* __restrict x, std::int32_t n, double shift, double out[2]) {
  Lanes sum{}, mag{};
  std::int32_t j = 0;
  for (; j + kLanes <= n; j += kLanes) {
    const Lanes v = Load(x + j) - shift;
    sum += v;
    mag += Abs(v);
  }
  double s = SumOf(sum), m = SumOf(mag);
  for (; j < n; ++j) {
    const double v = x[j] - shift;
    s += v;
    m += std::fabs(v);
  }
  out[0] = s;
  out[1] = m;
}

// value and bound may be right and magRight themselves (each element is read
// before it is written), hence no __restrict on those four.
OSTREVY_VECTOR_CLONES double CandidateValuesV(const double* __restrict left, const double* __restrict magLeft,
                                              const double* right, const double* magRight,
                                              const double* __restrict l, const double* __restrict penalty,
                                              std::int32_t n, double c, double* value, double* bound) {
  const double dn = n;
  constexpr double kNone = -std::numeric_limits<double>::infinity();
  Lanes floor = Splat(kNone);
  const Lanes step = {0, 1, 2, 3, 4, 5, 6, 7};
  std::int32_t j = 0;
  for (; j + kLanes <= n; j += kLanes) {
    const Lanes above = Splat(static_cast<double>(n - 1 - j)) - step;
    const Lanes lj = Load(l + j);
    const Lanes v = Load(left + j) + (Load(right + j) - above * lj);
    const Lanes b = (Load(magLeft + j) + Load(magRight + j) + above * Abs(lj) + dn) * c;
    Store(value + j, v);
    Store(bound + j, b);
    floor = Max(floor, (v - b) + Load(penalty + j));
  }
  double best = MaxOf(floor);
  for (; j < n; ++j) {
    const double above = static_cast<double>(n - 1 - j);
    value[j] = left[j] + (right[j] - above * l[j]);
    bound[j] = (magLeft[j] + magRight[j] + above * std::fabs(l[j]) + dn) * c;
    const double low = (value[j] - bound[j]) + penalty[j];
    best = best > low ? best : low;
  }
  return best;
}

OSTREVY_VECTOR_CLONES std::int64_t CountNearV(const double* __restrict value, const double* __restrict bound,
                                              const double* __restrict penalty, std::int32_t n, double floor,
                                              std::int32_t& first) {
  typedef long long Count __attribute__((vector_size(64)));
  Count counts{};
  first = n;
  std::int32_t j = 0;
  for (; j + kLanes <= n; j += kLanes) {
    const Count near = (Load(value + j) + Load(bound + j)) + Load(penalty + j) >= floor;  // -1 where near
    counts -= near;
    if (first == n) {
      for (int k = 0; k < kLanes; ++k)
        if (near[k] != 0) {
          first = j + k;
          break;
        }
    }
  }
  std::int64_t count = 0;
  for (int k = 0; k < kLanes; ++k) count += counts[k];
  for (; j < n; ++j)
    if ((value[j] + bound[j]) + penalty[j] >= floor) {
      ++count;
      if (first == n) first = j;
    }
  return count;
}

OSTREVY_VECTOR_CLONES void SumDUpperV(const double* __restrict zh, const double* __restrict zl, std::int32_t r,
                                      std::int32_t begin, std::int32_t n, const double* __restrict d,
                                      double out[4]) {
  // Lanes of: the sum of the terms j = begin..n-1, of their magnitudes, of
  // 1 / d[j], and the largest |zh[j]|.
  Lanes sum{}, mag{}, inv{}, big{};
  const double hr = zh[r], lr = zl[r];
  std::int32_t j = begin;
  for (; j + kLanes <= n; j += kLanes) {
    const Lanes h = Load(zh + j);
    const Lanes num = (h - hr) + (Load(zl + j) - lr);
    const Lanes q = 1 / Load(d + j);
    const Lanes t = num * q;
    sum += t;
    mag += Abs(t);
    inv += q;
    big = Max(big, Abs(h));
  }
  double s = SumOf(sum), m = SumOf(mag), w = SumOf(inv), b = MaxOf(big);
  for (; j < n; ++j) {
    const double num = (zh[j] - hr) + (zl[j] - lr);
    const double q = 1 / d[j];
    const double t = num * q;
    s += t;
    m += std::fabs(t);
    w += q;
    const double a = std::fabs(zh[j]);
    b = b > a ? b : a;
  }
  out[0] = s;
  out[1] = m;
  out[2] = w;
  out[3] = b;
}

// The moments of the distances over [begin, end) behind the tail model of
// LowerBoundSums: the powers of 1 / d[j] by repeated products, weighted by
// w[j] = z[j] - z[begin] formed from the split values, and the sums of the
// logarithms; every sum in eight independent chains joined at the end.
OSTREVY_VECTOR_CLONES void TailMomentsV(const double* __restrict zh, const double* __restrict zl,
                                        const double* __restrict d, const double* __restrict l, std::int32_t begin,
                                        std::int32_t end, TailMomentSums& out) {
  constexpr int K = kTailTerms + 1;
  Lanes p[K], q[K];
  for (int k = 0; k < K; ++k) p[k] = q[k] = Lanes{};
  Lanes sum{}, mag{}, low = Splat(std::numeric_limits<double>::infinity());
  const double hb = zh[begin], lb = zl[begin];
  std::int32_t j = begin;
  for (; j + kLanes <= end; j += kLanes) {
    const Lanes dj = Load(d + j);
    const Lanes r = 1 / dj;
    const Lanes w = (Load(zh + j) - hb) + (Load(zl + j) - lb);
    Lanes pw = r;
    for (int k = 0; k < K; ++k) {
      p[k] += pw;
      q[k] += w * pw;
      pw *= r;
    }
    const Lanes lj = Load(l + j);
    sum += lj;
    mag += Abs(lj);
    low = dj < low ? dj : low;
  }
  for (int k = 0; k < K; ++k) {
    out.p[k] = SumOf(p[k]);
    out.q[k] = SumOf(q[k]);
  }
  out.sumLog = SumOf(sum);
  out.magLog = SumOf(mag);
  double m = low[0];
  for (int k = 1; k < kLanes; ++k) m = m < low[k] ? m : low[k];
  for (; j < end; ++j) {
    const double r = 1 / d[j];
    const double w = (zh[j] - hb) + (zl[j] - lb);
    double pw = r;
    for (int k = 0; k < K; ++k) {
      out.p[k] += pw;
      out.q[k] += w * pw;
      pw *= r;
    }
    out.sumLog += l[j];
    out.magLog += std::fabs(l[j]);
    m = m < d[j] ? m : d[j];
  }
  out.minDistance = m;
}

}  // namespace

bool Split(extended x, double& hi, double& lo) {
  if (x == 0) {
    hi = lo = 0;
    return true;
  }
  const extended a = std::fabs(x);
  if (!(a >= 0x1p-900L && a <= 0x1p900L)) return false;
  hi = static_cast<double>(x);
  lo = static_cast<double>(x - static_cast<extended>(hi));  // exact: at most 12 significant bits
  return static_cast<extended>(hi) + static_cast<extended>(lo) == x;
}

void SplitSample::Reset(const extended* z, std::int32_t n) {
  hi.resize(n);
  lo.resize(n);
  exact = true;
  for (std::int32_t j = 0; j < n; ++j)
    if (!Split(z[j], hi[j], lo[j])) {
      exact = false;
      return;
    }
}

bool DistanceLogs(const SplitSample& z, std::int32_t n, double th, double tl, bool above, double* d, double* l) {
  if (!z.exact) return false;
  return above ? DistanceLogsT<true>(z.hi.data(), z.lo.data(), n, th, tl, d, l)
               : DistanceLogsT<false>(z.hi.data(), z.lo.data(), n, th, tl, d, l);
}

bool DistanceLogsFrom(const SplitSample& z, std::int32_t first, std::int32_t n, double th, double tl, bool above,
                      double* d, double* l) {
  if (!z.exact || first < 0 || first >= n) return false;
  const std::int32_t m = n - first;
  return above ? DistanceLogsT<true>(z.hi.data() + first, z.lo.data() + first, m, th, tl, d + first, l + first)
               : DistanceLogsT<false>(z.hi.data() + first, z.lo.data() + first, m, th, tl, d + first, l + first);
}

void SumAndMagnitude(const double* x, std::int32_t n, double& sum, double& mag) {
  double out[2] = {0, 0};
  if (n > 0) SumAndMagnitudeV(x, n, out);
  sum = out[0];
  mag = out[1];
}

void ShiftedSumAndMagnitude(const double* x, std::int32_t n, double shift, double& sum, double& mag) {
  double out[2] = {0, 0};
  if (n > 0) ShiftedSumV(x, n, shift, out);
  sum = out[0];
  mag = out[1];
}

void SuffixSums(const double* x, std::int32_t n, double* out, double* mag) {
  if (n > 0) SuffixSumsV(x, Padded(n), out, mag);
}

std::int32_t Padded(std::int32_t n) { return n <= 0 ? 0 : (n + kLanes - 1) / kLanes * kLanes; }

double CandidateValues(const double* left, const double* magLeft, const double* right, const double* magRight,
                       const double* l, const double* penalty, std::int32_t n, double c, double* value,
                       double* bound) {
  return CandidateValuesV(left, magLeft, right, magRight, l, penalty, n, c, value, bound);
}

std::int32_t CountNear(const double* value, const double* bound, const double* penalty, std::int32_t n,
                       double floor, std::int32_t& first) {
  return static_cast<std::int32_t>(CountNearV(value, bound, penalty, n, floor, first));
}

OSTREVY_KERNEL_NAMESPACE_END
}  // namespace ostrevy::screen

namespace ostrevy::screen {
OSTREVY_KERNEL_NAMESPACE_BEGIN

void SumDUpperScreen(const SplitSample& z, std::int32_t r, std::int32_t n, const double* d, double& sum,
                     double& slack) {
  // With q_j = 1 / d[j] and p = 1 / d[r], the sum is p times the sum of
  // num_j q_j, num_j = z[j] - z[r] formed from the split values. Each d
  // carries at most 2.0001 ud, each num_j at most 2 ud relative plus
  // 2 ud^2 (|zh[j]| + |zh[r]|), and the products, quotients and sums add
  // ud each: a term is within 8.01 ud of its value, the sum of n terms
  // within (n + 8.01) ud of the sum of their magnitudes, plus
  // 2.01 ud^2 (max |zh| + |zh[r]|) p sum q_j from the numerators. The sum
  // formed in extended is within (n + 6) u of the same magnitudes (five
  // roundings a term, then the summation). Twice the total covers the
  // rounding of the bound itself.
  if (r + 1 >= n) {
    sum = 0;
    slack = 0;
    return;
  }
  double part[4];
  SumDUpperV(z.hi.data(), z.lo.data(), r, r + 1, n, d, part);
  const double p = 1 / d[r];
  sum = part[0] * p;
  const double mag = part[1] * p;
  constexpr double u = 0x1p-64;
  slack = 2 * ((static_cast<double>(n) + 9) * (kUd + u) * mag +
               2.01 * kUd * kUd * (part[3] + std::fabs(z.hi[r])) * part[2] * p);
}

void SumDUpperPart(const SplitSample& z, std::int32_t r, std::int32_t begin, std::int32_t end, const double* d,
                   double out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0;
  if (begin < end) SumDUpperV(z.hi.data(), z.lo.data(), r, begin, end, d, out);
}

void TailMoments(const SplitSample& z, std::int32_t begin, std::int32_t end, const double* d, const double* l,
                 TailMomentSums& out) {
  TailMomentsV(z.hi.data(), z.lo.data(), d, l, begin, end, out);
}

OSTREVY_KERNEL_NAMESPACE_END
}  // namespace ostrevy::screen

namespace ostrevy::screen {
OSTREVY_KERNEL_NAMESPACE_BEGIN

namespace {

OSTREVY_VECTOR_CLONES void UpperLimitScreenV(const double* __restrict zh, const double* __restrict zl,
                                             const double* __restrict lnLeft, const std::int32_t* __restrict partner,
                                             std::int32_t n, std::int32_t first, std::int32_t cnt,
                                             double* __restrict vlo, double* __restrict vhi) {
  constexpr double u = 0x1p-64;
  constexpr double ud = kUd;
  constexpr double inf = std::numeric_limits<double>::infinity();
  for (std::int32_t k = 0; k + 1 < n; ++k) {
    const std::int32_t pk = partner[k];
    const double has = pk >= 0 ? 0.0 : -inf;        // -infinity: no partner
    const std::int32_t j = std::max(pk, k);  // k itself when none: delta = 0, not sure
    // The exponent x = p ln r, r = (z_k - a) / (z_j - a): both the exact one
    // and the one formed in extended (3 roundings in r, logl within 2 u
    // relative, p and the product within u each) lie in [xlo, xhi].
    const double kabs = first + k;
    const double p = kabs / (cnt - kabs);
    const double lk = lnLeft[k], lj = lnLeft[j];
    const double lnr = lk - lj;
    const double er = 10 * ud + ud * (std::fabs(lk) + std::fabs(lj)) + ud * std::fabs(lnr);
    const double x = p * lnr;
    const double ex = 2 * (1.01 * p * er + 2 * ud * std::fabs(x) + 1.01 * p * (3.01 * u + 2 * u * std::fabs(lnr)) +
                           2 * u * std::fabs(x));
    const double xlo = x - ex, xhi = x + ex;
    // 1 - d in [om, omHi], for the exact d = e^x and for expl's (within 2 u
    // relative, so 1 - d within 2 u absolute of 1 - e^x): 1 - e^x falls as
    // x rises and is formed within 80 ud relative (ScreenOneMinusExp), so
    // close to 0 too, where 1 - d is small (a far below the sample). For
    // x >= xlo, 1 - e^x <= (1 - e^xh) + e^xh (1 - e^(xlo - xh)), which is
    // below (1 - e^xh) + (xh - xlo).
    const double xh = std::min(xhi, 0.0);
    const double e = ScreenOneMinusExp(xh);
    const double om = e * (1 - 82 * ud) - 2.1 * u;
    const double omHi = e * (1 + 82 * ud) + (xh - std::min(xlo, xh)) * (1 + 2 * ud) + 2.1 * u;
    // v = (z_j - d z_k) / (1 - d) = z_k + (z_j - z_k) / (1 - d) rises with d.
    const double delta = (zh[j] - zh[k]) + (zl[j] - zl[k]);
    const double qlo = delta / omHi, qhi = delta / om;
    const double base = zh[k];
    const double vmag = std::fabs(base) + std::fabs(qhi);
    // This evaluation: delta within 2 ud relative and 2 ud^2 (|zh_j| + |zh_k|),
    // the quotients within 3 ud more, base omits zl_k (ud |zh_k|), the sum ud.
    // The extended one: u (|z_j| + 2 |d z_k|) / (1 - d) from its numerator,
    // 2 u |v| from its denominator and quotient.
    const double w = 2 * (ud * vmag + ud * std::fabs(base) + 5 * ud * std::fabs(qhi) +
                          2.01 * ud * ud * (std::fabs(zh[j]) + std::fabs(base)) / om) +
                     1.01 * (4 * u * (std::fabs(zh[j]) + 2 * std::fabs(base)) / om + 4 * u * vmag);
    const double lo = (base + qlo) - w, hi = (base + qhi) + w;
    // Sure when x < 0, 1 - d is not tiny, the pair differs and the bounds are
    // ordinary numbers (NaN fails every test).
    const double unsure = (xhi < 0 ? 0.0 : 1.0) + (om >= 0x1p-900 ? 0.0 : 1.0) + (delta > 0 ? 0.0 : 1.0) +
                          (std::fabs(lo) <= 0x1p1000 ? 0.0 : 1.0) + (std::fabs(hi) <= 0x1p1000 ? 0.0 : 1.0);
    vlo[k] = has == 0 && unsure == 0 ? lo : -inf;
    vhi[k] = has == 0 ? (unsure == 0 ? hi : inf) : -inf;
  }
}

}  // namespace

void UpperLimitScreen(const SplitSample& z, const double* lnLeft, const std::int32_t* partner, std::int32_t n,
                      std::int32_t first, std::int32_t cnt, double* vlo, double* vhi) {
  UpperLimitScreenV(z.hi.data(), z.lo.data(), lnLeft, partner, n, first, cnt, vlo, vhi);
}

OSTREVY_KERNEL_NAMESPACE_END
}  // namespace ostrevy::screen
