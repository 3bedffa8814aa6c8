// Support estimation for the triangular and TSP models: the bisection for the
// upper bound b given a, and the search for a that follows the sign of the
// profile slope in a.
#include <cmath>
#include <limits>

#include "engine/GlobUnit.h"
#include "engine/LogMFast.h"

namespace ostrevy {

namespace {

constexpr extended kSlopeTolB = 1e-6L;
constexpr extended kSlopeTolA = 1e-10L;
constexpr extended kWidthTol = 1e-10L;

// (lo + hi) / 2, but never z_s or below. The limit of the bracket exceeds z_s
// by d (z_s - z_k) / (1 - d), which rounds away when d is tiny (a close to
// z_1, a large exponent); the midpoint would then be z_s itself, where the
// log product has ln 0. The least value above z_s is taken instead.
extended MidpointAbove(extended lo, extended hi, extended zs) {
  const extended mid = Checked(Checked(lo + hi) / 2);
  return mid > zs ? mid : std::nextafter(zs, std::numeric_limits<extended>::infinity());
}

// Everything for one trial lower bound a that stays the same for every trial
// upper bound b: the running sums of ln(z_i - a) behind MaxLogM. The sums'
// storage is kept across trials of a.
class LowerBoundTrial {
 public:
  LowerBoundTrial(const TGlobForm& g, std::int32_t lo, std::int32_t hi, bool NIsTwo)
      : g_(g), lo_(lo), hi_(hi), NIsTwo_(NIsTwo), sums_(g, lo, hi, 0) {}

  // Moves to another trial lower bound.
  void SetLower(extended a) {
    a_ = a;
    sums_.Reset(g_, lo_, hi_, a);
  }

  // MaxLogM(lo, hi, a, b) with its winning index R.
  extended MaxLogM(extended b, std::int32_t& R) const { return sums_.MaxLogM(b, R); }

  // Slope of the profile log-likelihood in b at (a, b).
  extended SlopeInUpper(extended b) const {
    std::int32_t R = 0;
    const extended L = MaxLogM(b, R);
    const extended S = g_.SumDUpper(R, hi_, b);
    return g_.DLogLikDUpper(lo_, hi_, NIsTwo_, S, L, a_, b);
  }

  // Bisection between z_s and the bracket limit for the b at which the slope
  // in b vanishes. The stopping test uses the slope at the b before the
  // halving; the value returned is the new midpoint.
  extended EstimateUpperBound() const {
    const extended zs = g_.Z[g_.SampleSize];
    extended lowB = zs;
    extended highB = g_.UpperBoundLimit(lo_, hi_, a_);
    extended b = MidpointAbove(lowB, highB, zs);
    extended D = SlopeInUpper(b);
    if (std::fabs(D) <= kSlopeTolB || std::fabs(Checked(highB - lowB)) <= kWidthTol) return b;
    for (;;) {
      if (D < 0)
        highB = b;
      else
        lowB = b;
      b = MidpointAbove(lowB, highB, zs);
      if (std::fabs(D) <= kSlopeTolB || std::fabs(Checked(highB - lowB)) <= kWidthTol) return b;
      D = SlopeInUpper(b);
    }
  }

 private:
  const TGlobForm& g_;
  std::int32_t lo_;
  std::int32_t hi_;
  bool NIsTwo_;
  extended a_ = 0;
  TLowerBoundSums sums_;
};

// One evaluation of the search at a trial lower bound a.
struct Evaluation {
  extended Upper = 0;
  std::int32_t R = 0;
  extended L = 0;
  extended D = 0;
};

Evaluation EvaluateAt(const TGlobForm& g, LowerBoundTrial& trial, std::int32_t lo, std::int32_t hi, bool NIsTwo,
                      extended a) {
  trial.SetLower(a);
  Evaluation e;
  e.Upper = trial.EstimateUpperBound();
  e.L = trial.MaxLogM(e.Upper, e.R);
  const extended S = g.SumDLower(e.R, lo, a);
  e.D = g.DLogLikDLower(lo, hi, NIsTwo, S, e.L, a, e.Upper);
  return e;
}

bool HasTwoDistinctValues(const TGlobForm& g, std::int32_t lo, std::int32_t hi) {
  for (std::int32_t i = lo + 1; i <= hi; ++i)
    if (g.Z[i] != g.Z[lo]) return true;
  return false;
}

}  // namespace

extended TGlobForm::EstimateUpperBound(std::int32_t lo, std::int32_t hi, extended a, bool NIsTwo) const {
  LowerBoundTrial trial(*this, lo, hi, NIsTwo);
  trial.SetLower(a);
  return trial.EstimateUpperBound();
}

// Steps a down from z_1 by the sample's range until the slope in a is no
// longer negative, then halves the last step until the slope or the bracket
// is small enough. The out-parameters are written only once the search has
// finished, so a refusal leaves them as they were.
extended TGlobForm::EstimateSupport(std::int32_t lo, std::int32_t hi, bool NIsTwo, extended& Upper, extended& M,
                                    extended& N, std::int32_t& R, extended& LogMMax, extended& LogLik) const {
  if (!HasTwoDistinctValues(*this, lo, hi))
    throw UserRefusal("Estimating the bounds needs at least two distinct values");

  const std::int32_t cnt = hi - lo + 1;
  const extended z1 = Z[1];
  const extended w = Checked(Z[SampleSize] - z1);

  // Stepping down: trials z_1 - w, z_1 - 2w, ... until the slope is >= 0.
  extended a = z1;
  extended aUp = z1;
  LowerBoundTrial trial(*this, lo, hi, NIsTwo);
  Evaluation e;
  e.D = -1;
  std::int32_t trials = 0;
  while (e.D < 0) {
    if (trials == SupportStepLimit)
      throw UserRefusal("The likelihood keeps rising as the lower bound decreases: no finite estimate");
    ++trials;
    aUp = a;
    a = Checked(aUp - w);
    e = EvaluateAt(*this, trial, lo, hi, NIsTwo, a);
  }

  // Halving the bracket [aLow, aUp].
  extended aLow = a;
  extended aMid = Checked(Checked(aLow + aUp) / 2);
  while (!(std::fabs(e.D) <= kSlopeTolA || std::fabs(Checked(aUp - aLow)) <= kWidthTol)) {
    e = EvaluateAt(*this, trial, lo, hi, NIsTwo, aMid);
    if (e.D >= 0)
      aLow = aMid;
    else
      aUp = aMid;
    aMid = Checked(Checked(aLow + aUp) / 2);
  }

  Upper = e.Upper;
  R = e.R;
  LogMMax = e.L;
  M = Z[e.R];
  N = NIsTwo ? extended(2) : Div(static_cast<extended>(-cnt), e.L);
  LogLik = TSPLogLik(aMid, M, Upper, N);
  return aMid;
}

}  // namespace ostrevy
