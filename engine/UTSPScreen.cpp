#include "engine/UTSPScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/KernelPath.h"
#include "engine/ScreenLanes.h"
#include "engine/ScreenLog.h"


namespace ostrevy::utsp {
OSTREVY_KERNEL_NAMESPACE_BEGIN

namespace {

constexpr double kUd = 0x1p-53;


// The per-iteration constants in double, each rounded once from its extended
// value (so n1 - 1 keeps its digits when n1 is close to 1).
struct IterationTerms {
  double s, n1, n3, alpha, n1m1, n3m1, lnN1, lnN3, lnAlpha;
};

OSTREVY_VECTOR_CLONES void Weights(const double* __restrict z, const double* __restrict omz, std::int32_t s,
                                   double alphaN3, double n1, double* __restrict w) {
  for (std::int32_t j = 1; j <= s; ++j) w[j] = screen::ScreenLog(alphaN3 * z[j] + omz[j] * n1);
}

// Error analysis, ud = 2^-53, u = 2^-64. Every input here is an extended
// value rounded once to double (relative error ud), except W: the weight
// alpha z n3 + (1 - z) n1 is a sum of two positive products of rounded
// factors (within 6 ud relative) and ScreenLog adds 1.6 ud + ud |ln|, so W
// lies within 8 ud + 2 ud |W| of the extended logarithm. Each of the eight
// terms is formed with at most three roundings from factors carrying ud
// each, and their sum with seven more: the double value of an end lies within
// 16 ud scale + 8 s ud of the extended one, which itself lies within
// 12 u scale of the exact value of its inputs; the term scales alike. The
// margin 64 ud (scale + s) covers all of it with room to spare.
// The eight-lane helpers the screening kernels share.
using screen::Abs;
using screen::kLanes;
using screen::Lanes;
using screen::Load;
using screen::Max;
using screen::Store;
typedef long long Mask __attribute__((vector_size(64)));

// The bounds of gaps k..k+7 (any number type: double lanes or double).
template <class V>
[[gnu::always_inline]] inline void GapTerms(const IterationTerms& t, V kx, V SLk, V SRk, V Wlo, V Whi, V Alo, V Ahi,
                                            V Blo, V Bhi, V& low, V& high, V& scaleLow, V& scaleHigh, V& q2,
                                            V& q1, V& size2, V& size1) {
  auto abs = [](V x) { return x < 0 ? -x : x; };
  auto max = [](V a, V b) { return a > b ? a : b; };
  const double sx = t.s;
  const double c0 = sx * t.lnN1 + sx * t.lnN3;
  const double c0abs = std::fabs(sx * t.lnN1) + std::fabs(sx * t.lnN3);
  const V t3 = kx * t.lnAlpha;
  const V t4 = t.n1m1 * SLk;
  const V t5 = t.n3m1 * SRk;
  const V c = ((c0 + t3) + t4) + t5;
  const V cabs = ((c0abs + abs(t3)) + abs(t4)) + abs(t5);
  const V f7 = t.n1m1 * kx;
  const V f8 = t.n3m1 * (sx - kx);
  // The lower end Z[k] and the upper end Z[k + 1].
  const V t6lo = -(sx * Wlo), t6hi = -(sx * Whi);
  const V t7lo = -(f7 * Alo), t7hi = -(f7 * Ahi);
  const V t8lo = -(f8 * Blo), t8hi = -(f8 * Bhi);
  const V vlo = c + ((t6lo + t7lo) + t8lo);
  const V vhi = c + ((t6hi + t7hi) + t8hi);
  const V slo = cabs + ((abs(t6lo) + abs(t7lo)) + abs(t8lo));
  // |ln w| is largest at an end, |ln m| at the lower one, |ln(1 - m)| at the
  // upper one.
  const V shi = cabs + ((max(abs(t6lo), abs(t6hi)) + abs(t7lo)) + abs(t8hi));
  const V margin = 64 * kUd * (shi + sx);
  low = vlo - margin;
  high = max(vlo, vhi) + margin;
  scaleLow = slo - margin;
  scaleHigh = shi + margin;
  // The candidates' quadratic: its linear case with a zero slope faults.
  // Both coefficients are formed here within a few ud of their sizes.
  const double diff = t.n1 - t.alpha * t.n3;
  const double an3mn1 = t.alpha * t.n3 - t.n1;
  const V S = f7 + f8;
  q2 = diff * S - sx;
  q1 = (sx - t.n1 * S) + f7 * an3mn1;
  size2 = abs(diff * S) + sx;
  size1 = (sx + abs(t.n1 * S)) + abs(f7 * an3mn1);
}

// Error analysis, ud = 2^-53, u = 2^-64. Every input here is an extended
// value rounded once to double (relative error ud), except W: the weight
// alpha z n3 + (1 - z) n1 is a sum of two positive products of rounded
// factors (within 6 ud relative) and ScreenLog adds 1.6 ud + ud |ln|, so W
// lies within 8 ud + 2 ud |W| of the extended logarithm. Each of the eight
// terms is formed with at most three roundings from factors carrying ud
// each, and their sum with seven more: the double value of an end lies within
// 16 ud scale + 8 s ud of the extended one, which itself lies within
// 12 u scale of the exact value of its inputs; the term scales alike. The
// margin 64 ud (scale + s) covers all of it with room to spare.
// The bounds of gaps kBegin..kEnd-1, W[j] read at w[j - wBase]; the maxima
// merged into m (the maximum does not depend on the grouping).
template <bool kLower>
[[gnu::always_inline]] inline void GapRange(const ScreenSample& in, const IterationTerms& t,
                                            const double* __restrict w, std::int32_t wBase, std::int32_t kBegin,
                                            std::int32_t kEnd, double* __restrict low, double* __restrict high,
                                            double* __restrict scaleLow, double* __restrict scaleHigh,
                                            unsigned char* __restrict risky, double m[3]) {
  const double* SL = in.SL.data();
  const double* SR = in.SR.data();
  const double* A = in.LnZ.data();
  const double* B = in.Ln1mZ.data();
  const Lanes none = Lanes{} - 1e308;
  Lanes maxLow = none, maxScaleLow = none, maxScaleHigh = none;
  const Lanes step = {0, 1, 2, 3, 4, 5, 6, 7};
  std::int32_t k = kBegin;
  for (; k + kLanes <= kEnd; k += kLanes) {
    Lanes lo, hi, sl, sh, q2, q1, z2, z1;
    GapTerms<Lanes>(t, step + static_cast<double>(k), Load(SL + k), Load(SR + k), Load(w + (k - wBase)),
                    Load(w + (k + 1 - wBase)), Load(A + k), Load(A + k + 1), Load(B + k), Load(B + k + 1), lo, hi,
                    sl, sh, q2, q1, z2, z1);
    if constexpr (kLower) {
      const Mask r = (Abs(q2) <= 0x1p-20 * z2) & (Abs(q1) <= 0x1p-20 * z1);
      Store(low + k, lo);
      Store(scaleLow + k, sl);
      for (int i = 0; i < kLanes; ++i) risky[k + i] = r[i] != 0;
    } else {
      // The same test without a mask of integers (which AVX-512F alone
      // forms lane by lane): for finite a and b, a - b <= 0 exactly when
      // a <= b.
      const Lanes margin = Max(Abs(q2) - 0x1p-20 * z2, Abs(q1) - 0x1p-20 * z1);
      hi = margin <= 0 ? Lanes{} + HUGE_VAL : hi;
    }
    Store(high + k, hi);
    Store(scaleHigh + k, sh);
    maxLow = Max(maxLow, lo);
    maxScaleLow = Max(maxScaleLow, sl);
    maxScaleHigh = Max(maxScaleHigh, sh);
  }
  for (int i = 0; i < kLanes; ++i) {
    m[0] = m[0] > maxLow[i] ? m[0] : maxLow[i];
    m[1] = m[1] > maxScaleLow[i] ? m[1] : maxScaleLow[i];
    m[2] = m[2] > maxScaleHigh[i] ? m[2] : maxScaleHigh[i];
  }
  for (; k < kEnd; ++k) {
    double lo, hi, sl, sh, q2, q1, z2, z1;
    GapTerms<double>(t, k, SL[k], SR[k], w[k - wBase], w[k + 1 - wBase], A[k], A[k + 1], B[k], B[k + 1], lo, hi, sl,
                     sh, q2, q1, z2, z1);
    const bool r = (std::fabs(q2) <= 0x1p-20 * z2) && (std::fabs(q1) <= 0x1p-20 * z1);
    if constexpr (kLower) {
      low[k] = lo;
      scaleLow[k] = sl;
      risky[k] = r;
    } else {
      hi = r ? HUGE_VAL : hi;
    }
    high[k] = hi;
    scaleHigh[k] = sh;
    m[0] = m[0] > lo ? m[0] : lo;
    m[1] = m[1] > sl ? m[1] : sl;
    m[2] = m[2] > sh ? m[2] : sh;
  }
}


OSTREVY_VECTOR_CLONES void Gaps(const ScreenSample& in, const IterationTerms& t, double* __restrict low,
                                double* __restrict high, double* __restrict scaleLow, double* __restrict scaleHigh,
                                unsigned char* __restrict risky, double maxima[3]) {
  double m[3] = {-1e308, -1e308, -1e308};
  GapRange<true>(in, t, in.W.data(), 0, 1, in.S, low, high, scaleLow, scaleHigh, risky, m);
  for (int i = 0; i < 3; ++i) maxima[i] = m[i];
}

// The lean mode: the weights formed a chunk at a time into a buffer that
// stays in the first-level cache, not in a pass of their own over an array
// of the sample's length; the same values (ScreenLog of the same operands).
OSTREVY_VECTOR_CLONES void LeanGaps(const ScreenSample& in, const IterationTerms& t, double alphaN3,
                                    double* __restrict high, double* __restrict scaleHigh, double maxima[3],
                                    double& lastWeight) {
  constexpr std::int32_t kChunk = 512;
  double w[kChunk + 1];
  const double* __restrict z = in.Z.data();
  const double* __restrict omz = in.OneMinusZ.data();
  const double n1 = t.n1;
  double m[3] = {-1e308, -1e308, -1e308};
  for (std::int32_t c = 1; c < in.S; c += kChunk) {
    const std::int32_t end = std::min(c + kChunk, in.S);
    for (std::int32_t j = c; j <= end; ++j) w[j - c] = screen::ScreenLog(alphaN3 * z[j] + omz[j] * n1);
    GapRange<false>(in, t, w, c, c, end, nullptr, high, nullptr, scaleHigh, nullptr, m);
    lastWeight = w[end - c];
  }
  for (int i = 0; i < 3; ++i) maxima[i] = m[i];
}

// Eight gaps at a time: for finite bounds (or an infinite upper bound) and
// finite thresholds, x - t >= 0 exactly when x >= t, so a block whose
// largest difference lies below 0 holds no gap that reaches either
// threshold; the others are tested gap by gap.
OSTREVY_VECTOR_CLONES void Reaching(const double* __restrict high, const double* __restrict scaleHigh,
                                    std::int32_t s, double floor, double scale, std::vector<std::int32_t>& out) {
  std::int32_t k = 1;
  for (; k + kLanes <= s; k += kLanes) {
    const Lanes d = Max(Load(high + k) - floor, Load(scaleHigh + k) - scale);
    double top = d[0];
    for (int i = 1; i < kLanes; ++i) top = top > d[i] ? top : d[i];
    if (!(top >= 0)) continue;
    for (int i = 0; i < kLanes; ++i)
      if ((high[k + i] >= floor) | (scaleHigh[k + i] >= scale)) out.push_back(k + i);
  }
  for (; k < s; ++k)
    if ((high[k] >= floor) | (scaleHigh[k] >= scale)) out.push_back(k);
}

}  // namespace

void GapsReaching(const GapBounds& b, std::int32_t s, double floor, double scale, std::vector<std::int32_t>& out) {
  Reaching(b.High.data(), b.ScaleHigh.data(), s, floor, scale, out);
}

void ScreenSample::Reset(std::int32_t s, const extended* z, const extended* lnZ, const extended* ln1mZ,
                         const extended* sl, const extended* sr) {
  S = s;
  for (auto* v : {&Z, &OneMinusZ, &LnZ, &Ln1mZ}) v->assign(s + 2, 0.0);
  SL.resize(s + 1);
  SR.resize(s + 1);
  for (std::int32_t j = 1; j <= s; ++j) {
    Z[j] = static_cast<double>(z[j]);
    OneMinusZ[j] = static_cast<double>(1 - z[j]);
    LnZ[j] = static_cast<double>(lnZ[j]);
    Ln1mZ[j] = static_cast<double>(ln1mZ[j]);
  }
  for (std::int32_t k = 0; k <= s; ++k) {
    SL[k] = static_cast<double>(sl[k]);
    SR[k] = static_cast<double>(sr[k]);
  }
}

void ScreenSample::Reset(std::int32_t s, const extended* z, const extended* lnZ, const extended* ln1mZ) {
  S = s;
  for (auto* v : {&Z, &OneMinusZ, &LnZ, &Ln1mZ}) v->assign(s + 2, 0.0);
  SL.resize(s + 1);
  SR.resize(s + 1);
  extended sl = 0;
  SL[0] = 0;
  for (std::int32_t j = 1; j <= s; ++j) {
    Z[j] = static_cast<double>(z[j]);
    OneMinusZ[j] = static_cast<double>(1 - z[j]);
    LnZ[j] = static_cast<double>(lnZ[j]);
    Ln1mZ[j] = static_cast<double>(ln1mZ[j]);
    sl = sl + lnZ[j];
    SL[j] = static_cast<double>(sl);
  }
  extended sr = 0;
  SR[s] = 0;
  for (std::int32_t k = s - 1; k >= 0; --k) {
    sr = sr + ln1mZ[k + 1];
    SR[k] = static_cast<double>(sr);
  }
}

bool Screenable(std::int32_t s, extended n1, extended n3, extended alpha) {
  auto moderate = [](extended x) { return x >= 1e-100L && x <= 1e100L; };
  return s >= 2 && n1 >= 1 && n3 >= 1 && moderate(n1) && moderate(n3) && moderate(alpha);
}

void ScreenGaps(ScreenSample& sample, extended n1, extended n3, extended alpha, GapBounds& out) {
  const std::int32_t s = sample.S;
  IterationTerms t{};
  t.s = s;
  t.n1 = static_cast<double>(n1);
  t.n3 = static_cast<double>(n3);
  t.alpha = static_cast<double>(alpha);
  t.n1m1 = static_cast<double>(n1 - 1);
  t.n3m1 = static_cast<double>(n3 - 1);
  t.lnN1 = static_cast<double>(std::log(n1));
  t.lnN3 = static_cast<double>(std::log(n3));
  t.lnAlpha = static_cast<double>(std::log(alpha));
  const double alphaN3 = static_cast<double>(alpha * n3);
  for (auto* v : {&out.High, &out.ScaleHigh}) v->resize(s + 1);
  double maxima[3];
  if (out.LowerBounds) {
    sample.W.resize(s + 2);
    Weights(sample.Z.data(), sample.OneMinusZ.data(), s, alphaN3, t.n1, sample.W.data());
    for (auto* v : {&out.Low, &out.ScaleLow}) v->resize(s + 1);
    out.Risky.resize(s + 1);
    Gaps(sample, t, out.Low.data(), out.High.data(), out.ScaleLow.data(), out.ScaleHigh.data(), out.Risky.data(),
         maxima);
    out.LastWeight = sample.W[s];
  } else {
    LeanGaps(sample, t, alphaN3, out.High.data(), out.ScaleHigh.data(), maxima, out.LastWeight);
  }
  out.MaxLow = maxima[0];
  out.MaxScaleLow = maxima[1];
  out.MaxScaleHigh = maxima[2];
}

OSTREVY_KERNEL_NAMESPACE_END
}  // namespace ostrevy::utsp
