#include "engine/UTSPScreen.h"

#include <cmath>

#include "engine/ScreenLog.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define OSTREVY_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define OSTREVY_VECTOR_CLONES
#endif

namespace ostrevy::utsp {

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
OSTREVY_VECTOR_CLONES void Gaps(const ScreenSample& in, const IterationTerms& t, double* __restrict low,
                                double* __restrict high, double* __restrict scaleLow, double* __restrict scaleHigh,
                                unsigned char* __restrict risky) {
  const std::int32_t s = in.S;
  const double* __restrict SL = in.SL.data();
  const double* __restrict SR = in.SR.data();
  const double* __restrict A = in.LnZ.data();
  const double* __restrict B = in.Ln1mZ.data();
  const double* __restrict W = in.W.data();
  const double sx = t.s;
  const double c0 = sx * t.lnN1 + sx * t.lnN3;
  const double c0abs = std::fabs(sx * t.lnN1) + std::fabs(sx * t.lnN3);
  const double diff = t.n1 - t.alpha * t.n3;
  const double an3mn1 = t.alpha * t.n3 - t.n1;
  for (std::int32_t k = 1; k < s; ++k) {
    const double kx = k;
    const double t3 = kx * t.lnAlpha;
    const double t4 = t.n1m1 * SL[k];
    const double t5 = t.n3m1 * SR[k];
    const double c = ((c0 + t3) + t4) + t5;
    const double cabs = ((c0abs + std::fabs(t3)) + std::fabs(t4)) + std::fabs(t5);
    const double f7 = t.n1m1 * kx;
    const double f8 = t.n3m1 * (sx - kx);
    // The lower end Z[k] and the upper end Z[k + 1].
    const double t6lo = -(sx * W[k]), t6hi = -(sx * W[k + 1]);
    const double t7lo = -(f7 * A[k]), t7hi = -(f7 * A[k + 1]);
    const double t8lo = -(f8 * B[k]), t8hi = -(f8 * B[k + 1]);
    const double vlo = c + ((t6lo + t7lo) + t8lo);
    const double vhi = c + ((t6hi + t7hi) + t8hi);
    const double slo = cabs + ((std::fabs(t6lo) + std::fabs(t7lo)) + std::fabs(t8lo));
    // |ln w| is largest at an end, |ln m| at the lower one, |ln(1 - m)| at the
    // upper one.
    const double shi = cabs + ((std::fmax(std::fabs(t6lo), std::fabs(t6hi)) + std::fabs(t7lo)) + std::fabs(t8hi));
    const double margin = 64 * kUd * (shi + sx);
    low[k] = vlo - margin;
    high[k] = std::fmax(vlo, vhi) + margin;
    scaleLow[k] = slo - margin;
    scaleHigh[k] = shi + margin;
    // The candidates' quadratic: its linear case with a zero slope faults.
    // Both coefficients are formed here within a few ud of their sizes.
    const double S = f7 + f8;
    const double q2 = diff * S - sx;
    const double q1 = (sx - t.n1 * S) + f7 * an3mn1;
    const double size2 = std::fabs(diff * S) + sx;
    const double size1 = sx + std::fabs(t.n1 * S) + std::fabs(f7 * an3mn1);
    risky[k] = (std::fabs(q2) <= 0x1p-20 * size2) & (std::fabs(q1) <= 0x1p-20 * size1);
  }
}

}  // namespace

void ScreenSample::Reset(std::int32_t s, const extended* z, const extended* lnZ, const extended* ln1mZ,
                         const extended* sl, const extended* sr) {
  S = s;
  for (auto* v : {&Z, &OneMinusZ, &LnZ, &Ln1mZ, &W}) v->assign(s + 2, 0.0);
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
  Weights(sample.Z.data(), sample.OneMinusZ.data(), s, static_cast<double>(alpha * n3), t.n1, sample.W.data());
  for (auto* v : {&out.Low, &out.High, &out.ScaleLow, &out.ScaleHigh}) v->resize(s + 1);
  out.Risky.resize(s + 1);
  Gaps(sample, t, out.Low.data(), out.High.data(), out.ScaleLow.data(), out.ScaleHigh.data(), out.Risky.data());
}

}  // namespace ostrevy::utsp
