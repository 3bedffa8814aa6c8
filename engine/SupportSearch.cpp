// Support estimation for the triangular and TSP models: the bisection for the
// upper bound b given a, and the search for a that follows the sign of the
// profile slope in a.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "engine/Faults.h"
#include "engine/LogMFast.h"
#include "engine/SupportSearch.h"
#include "engine/WorkCancel.h"

namespace ostrevy {

namespace {

constexpr extended kSlopeTolB = 1e-6L;
constexpr extended kSlopeTolA = 1e-10L;
constexpr extended kWidthTol = 1e-10L;

// The midpoint of the bracket for b.
extended Midpoint(extended lo, extended hi) { return Checked(Checked(lo + hi) / 2); }

// The tests the searches make on a slope D: D < 0 and |D| <= tol.
struct SlopeTests {
  bool negative = false;
  bool small = false;
  bool operator==(const SlopeTests&) const = default;
};

SlopeTests Tests(extended D, extended tol) { return {D < 0, std::fabs(D) <= tol}; }

// The tests on slope(L), where L is the value of MaxLogM and is known within
// the enclosure's bounds only. Every operation of a slope is correctly rounded
// and monotone in L while L keeps its sign, so when the slopes at both bounds
// pass the same tests without a fault, the slope at L passes them too and
// raises no fault. Otherwise the bounds are narrowed (narrow) and tried
// again, and failing that L is formed (exactL) and the slope taken at it,
// with whatever fault that brings.
template <class Slope>
bool TestBounds(const LowerBoundSums::Enclosure& L, extended tol, const Slope& slope, SlopeTests& out) {
  if (!(L.high < 0)) return false;
  const std::optional<bool> same = UnlessFault([&] {
    out = Tests(slope(L.low), tol);
    return Tests(slope(L.high), tol) == out;
  });
  return same.value_or(false);  // a fault: decided at L itself
}

template <class Slope, class NarrowL, class ExactL>
SlopeTests TestSlope(const LowerBoundSums::Enclosure& L, extended tol, const Slope& slope, const NarrowL& narrow,
                     const ExactL& exactL) {
  if (L.exact) return Tests(slope(L.low), tol);
  SlopeTests t;
  if (TestBounds(L, tol, slope, t) || TestBounds(narrow(L), tol, slope, t)) return t;
  return Tests(slope(exactL()), tol);
}

// The tests on slope(S, L) when S is known only within [Slo, Shi] and L
// within the enclosure's bounds (L < 0 unless exact). A slope is correctly
// rounded step by step and monotone in S for each L and in L for each S, so
// its value lies between its values at the corners of the box; when all
// corners pass the same tests without a fault, so does every point of the
// box. Returns false when they do not (the caller then forms S).
template <class Slope>
bool TestBox(const LowerBoundSums::Enclosure& L, extended Slo, extended Shi, extended tol, const Slope& slope,
             SlopeTests& out) {
  if (!L.exact && !(L.high < 0)) return false;
  const std::optional<bool> same = UnlessFault([&] {
    out = Tests(slope(Slo, L.low), tol);
    return Tests(slope(Shi, L.low), tol) == out &&
           (L.exact || (Tests(slope(Slo, L.high), tol) == out && Tests(slope(Shi, L.high), tol) == out));
  });
  return same.value_or(false);  // a fault: decided with S formed
}

// Everything for one trial lower bound a that stays the same for every trial
// upper bound b: the running sums of ln(z_i - a) behind MaxLogM. The sums'
// storage is kept across trials of a.
class LowerBoundTrial {
 public:
  LowerBoundTrial(const SupportPieces& g, std::int32_t lo, std::int32_t hi, bool NIsTwo)
      : g_(g), lo_(lo), hi_(hi), NIsTwo_(NIsTwo), sums_(g.Standardised(), lo, hi, 0) {
    sums_.SetLiteralLimit(kLiteralCandidatesSearch);
  }

  // Moves to another trial lower bound.
  void SetLower(extended a) {
    a_ = a;
    sums_.SetLower(a);
  }

  // MaxLogM(lo, hi, a, b) with its winning index R.
  extended MaxLogM(extended b, std::int32_t& R) const { return sums_.MaxLogM(b, R); }

  // The winner R of MaxLogM(lo, hi, a, b) and bounds on its value.
  LowerBoundSums::Enclosure EncloseMaxLogM(extended b) const { return sums_.EncloseMaxLogM(b); }

  // The candidates (offsets) that can still win MaxLogM in the bracket for b:
  // all of them, or those ActiveRange left.
  struct Range {
    std::int32_t first = 0, last = -1;
  };
  Range AllCandidates() const { return {0, hi_ - lo_}; }

  // The winner of MaxLogM and bounds on its value at b, its offset known to
  // lie in the range.
  LowerBoundSums::Enclosure EncloseAt(extended b, Range r) const {
    if (r.first == 0 && r.last == hi_ - lo_) return sums_.EncloseMaxLogM(b);
    return sums_.EncloseRange(b, r.first, r.last, reach_);
  }

  // The tests on the slope of the profile log-likelihood in b at (a, b).
  SlopeTests SlopeInUpper(extended b, Range range) const {
    const auto slope = [&](extended S, extended l) { return g_.DLogLikDUpper(lo_, hi_, NIsTwo_, S, l, a_, b); };
    LowerBoundSums::Enclosure L;
    bool decided = sums_.EncloseUnlessSeveral(b, range.first, range.last, reach_, L);
    while (!decided) {
      SlopeTests tests;
      if (TestSeveral(b, slope, tests)) {
        sums_.SettleSeveral(b);
        return tests;
      }
      decided = sums_.ResolveSeveral(b, L);
    }
    // First with the sum behind the slope known within bounds, then with it
    // formed.
    extended Slo = 0, Shi = 0;
    SlopeTests tests;
    const bool boxed = sums_.EncloseSumDUpper(L.R, b, Slo, Shi);
    if (boxed && TestBox(L, Slo, Shi, kSlopeTolB, slope, tests)) return tests;
    const LowerBoundSums::Enclosure narrow = sums_.Narrow(L, b);
    if (boxed && !narrow.exact && TestBox(narrow, Slo, Shi, kSlopeTolB, slope, tests)) return tests;
    const extended S = g_.SumDUpper(L.R, hi_, b);
    return TestSlope(
        narrow, kSlopeTolB, [&](extended l) { return slope(S, l); },
        [](const LowerBoundSums::Enclosure& e) { return e; },
        [&] {
          std::int32_t R = 0;
          return MaxLogM(b, R);
        });
  }

  // The tests on the slope in b when the screening left several candidates
  // that may win MaxLogM at b. MaxLogM's value is the winner's sum formed
  // afresh, within the union of their bounds on their sums. The sum behind
  // the slope, sum over i > r of (z_i - z_r) / ((b - z_r)(b - z_i)), falls
  // (exactly) as r rises: from r to r + 1 it loses
  // (hi - r) (1 / (b - z_(r+1)) - 1 / (b - z_r)) >= 0. Its terms are all
  // >= 0, so the sum formed in extended lies within (n + 6) u of the exact
  // one relative; the bounds of EncloseSumDUpper hold the exact sum too. So
  // whichever candidate wins, its sum lies between the bounds for the
  // lowest and the highest candidate, widened by that relative error. When
  // the corners of that box pass the same tests, the slope at the winner
  // does. False when they do not (the winner is then decided).
  template <class Slope>
  bool TestSeveral(extended b, const Slope& slope, SlopeTests& out) const {
    const LowerBoundSums::Several& several = sums_.SeveralLeft();
    LowerBoundSums::Enclosure L;
    L.low = several.low[0];
    L.high = several.high[0];
    std::int32_t first = several.offset[0], last = first;
    for (std::size_t i = 1; i < several.offset.size(); ++i) {
      L.low = std::min(L.low, several.low[i]);
      L.high = std::max(L.high, several.high[i]);
      first = std::min(first, several.offset[i]);
      last = std::max(last, several.offset[i]);
    }
    L.exact = false;
    extended lowLo = 0, lowHi = 0, highLo = 0, highHi = 0;
    if (!sums_.EncloseSumDUpper(lo_ + first, b, lowLo, lowHi) || !sums_.EncloseSumDUpper(lo_ + last, b, highLo, highHi))
      return false;
    const extended rel = 4 * (static_cast<extended>(hi_ - lo_ + 1) + 8) * 0x1p-64L;
    const extended Slo = std::max<extended>(0, highLo) * (1 - rel);
    const extended Shi = lowHi * (1 + rel);
    return TestBox(L, Slo, Shi, kSlopeTolB, slope, out);
  }

  // Narrower bounds on the value of an enclosure at b.
  LowerBoundSums::Enclosure Narrow(const LowerBoundSums::Enclosure& L, extended b) const { return sums_.Narrow(L, b); }

  // Bisection between z_s and the bracket limit for the b at which the slope
  // in b vanishes. The stopping test uses the slope at the b before the
  // halving; the value returned is the new midpoint. Active receives the
  // candidates that can win MaxLogM in the last bracket.
  extended EstimateUpperBound(Range* Active = nullptr) const {
    const extended zs = g_.Z[g_.SampleSize];
    extended lowB = zs;
    extended highB = sums_.UpperBoundLimit();
    extended b = Midpoint(lowB, highB);
    Range active = AllCandidates();
    if (Active != nullptr) *Active = active;
    SlopeTests D = SlopeInUpper(b, active);
    if (D.small || std::fabs(Checked(highB - lowB)) <= kWidthTol) return b;
    bool lowScreened = false, highScreened = false;
    for (;;) {
      PollCancel();
      // The screening at b becomes that of the end it replaces.
      const bool screened = Keep(b, active, D.negative ? high_ : low_);
      if (D.negative) {
        highB = b;
        highScreened = screened;
      } else {
        lowB = b;
        lowScreened = screened;
      }
      if (lowScreened && highScreened) active = ActiveRange(active);
      b = Midpoint(lowB, highB);
      reach_ = static_cast<double>(Checked(highB - lowB)) / 2;
      if (Active != nullptr) *Active = active;
      if (D.small || std::fabs(Checked(highB - lowB)) <= kWidthTol) return b;
      D = SlopeInUpper(b, active);
    }
  }

 private:
  // The screening of the candidates at one end of the bracket for b.
  struct EndScreening {
    std::vector<double> value, bound;
  };

  // Takes the screening at b of the candidates in range into end; false
  // when b was not screened for all of them. Only the range's entries of
  // end are read afterwards (ActiveRange reads within ranges no wider).
  bool Keep(extended b, Range range, EndScreening& end) const {
    std::int32_t first = 0, last = -1;
    if (!sums_.ScreenedRange(b, first, last) || first > range.first || last < range.last) return false;
    sums_.TakeScreening(end.value, end.bound);
    return true;
  }

  // The candidates of range that can win MaxLogM anywhere between the two
  // ends (both screened for the range). Each candidate's exact log product
  // rises with b (its derivative in b is a sum of 1/(b - z_i) - 1/(b - z_r)
  // >= 0 over i > r), and the rounding of a sum formed afresh at any b
  // between the ends is below the sum of its screening bounds at the ends
  // (each |ln(b - z_i)| is largest at an end). So a candidate whose value at
  // the upper end plus twice both bounds falls below another's value at the
  // lower end less twice its bounds loses to it at every b of the bracket,
  // by more than its bounds (the margin EncloseRange's contract asks for).
  Range ActiveRange(Range range) const {
    const std::span<const double> penalty = sums_.Penalty();
    double floor = -std::numeric_limits<double>::infinity();
    for (std::int32_t j = range.first; j <= range.last; ++j)
      floor = std::max(floor, (low_.value[j] - 2 * (low_.bound[j] + high_.bound[j])) + penalty[j]);
    Range out{range.last + 1, range.first - 1};
    for (std::int32_t j = range.first; j <= range.last; ++j)
      if ((high_.value[j] + 2 * (low_.bound[j] + high_.bound[j])) + penalty[j] >= floor) {
        out.first = std::min(out.first, j);
        out.last = std::max(out.last, j);
      }
    return out.first <= out.last ? out : range;
  }

  const SupportPieces& g_;
  std::int32_t lo_;
  std::int32_t hi_;
  bool NIsTwo_;
  extended a_ = 0;
  LowerBoundSums sums_;
  mutable EndScreening low_, high_;
  // Half the width of the bracket for b: how far the next trial upper bounds
  // lie from the current one.
  mutable double reach_ = 0;
};

// One evaluation of the search at a trial lower bound a: the upper bound, the
// winner of MaxLogM there with bounds on its value, and the tests on the slope
// in a. The value itself is formed only for the evaluation that is kept.
struct Evaluation {
  extended Upper = 0;
  LowerBoundSums::Enclosure L;
  SlopeTests D{true, false};  // as for a slope of -1
};

Evaluation EvaluateAt(const SupportPieces& g, LowerBoundTrial& trial, std::int32_t lo, std::int32_t hi, bool NIsTwo,
                      extended a) {
  PollCancel();
  trial.SetLower(a);
  Evaluation e;
  LowerBoundTrial::Range active;
  e.Upper = trial.EstimateUpperBound(&active);
  e.L = trial.EncloseAt(e.Upper, active);
  const extended S = g.SumDLower(e.L.R, lo, a);
  e.D = TestSlope(
      e.L, kSlopeTolA, [&](extended l) { return g.DLogLikDLower(lo, hi, NIsTwo, S, l, a, e.Upper); },
      [&](const LowerBoundSums::Enclosure& L) { return trial.Narrow(L, e.Upper); },
      [&] {
        std::int32_t R = 0;
        return trial.MaxLogM(e.Upper, R);
      });
  return e;
}

bool HasTwoDistinctValues(const SupportPieces& g, std::int32_t lo, std::int32_t hi) {
  for (std::int32_t i = lo + 1; i <= hi; ++i)
    if (g.Z[i] != g.Z[lo]) return true;
  return false;
}

}  // namespace

extended SupportSearch::EstimateUpperBound(std::int32_t lo, std::int32_t hi, extended a, bool NIsTwo) const {
  LowerBoundTrial trial(*this, lo, hi, NIsTwo);
  trial.SetLower(a);
  return trial.EstimateUpperBound();
}

// Steps a down from z_1 by the sample's range until the slope in a is no
// longer negative, then halves the last step until the slope or the bracket
// is small enough. The out-parameters are written only once the search has
// finished, so a refusal leaves them as they were.
extended SupportSearch::EstimateSupport(std::int32_t lo, std::int32_t hi, bool NIsTwo, extended& Upper, extended& M,
                                        extended& N, std::int32_t& R, extended& LogMMax, extended& LogLik) const {
  if (!HasTwoDistinctValues(*this, lo, hi))
    throw SampleRefusal("Estimating the bounds needs at least two distinct values");

  const std::int32_t cnt = hi - lo + 1;
  const extended z1 = Z[1];
  const extended w = Checked(Z[SampleSize] - z1);

  // Stepping down: trials z_1 - w, z_1 - 2w, ... until the slope is >= 0.
  extended a = z1;
  extended aUp = z1;
  LowerBoundTrial trial(*this, lo, hi, NIsTwo);
  Evaluation e;
  std::int32_t trials = 0;
  while (e.D.negative) {
    if (trials == SupportStepLimit)
      throw SampleRefusal("The likelihood keeps rising as the lower bound decreases: no finite estimate");
    ++trials;
    aUp = a;
    a = Checked(aUp - w);
    e = EvaluateAt(*this, trial, lo, hi, NIsTwo, a);
  }

  // Halving the bracket [aLow, aUp].
  extended aLow = a;
  extended aMid = Checked(Checked(aLow + aUp) / 2);
  while (!(e.D.small || std::fabs(Checked(aUp - aLow)) <= kWidthTol)) {
    e = EvaluateAt(*this, trial, lo, hi, NIsTwo, aMid);
    if (!e.D.negative)
      aLow = aMid;
    else
      aUp = aMid;
    aMid = Checked(Checked(aLow + aUp) / 2);
  }

  // The trial still holds the lower bound of the last evaluation.
  std::int32_t lastR = e.L.R;
  const extended L = e.L.exact ? e.L.low : trial.MaxLogM(e.Upper, lastR);
  Upper = e.Upper;
  R = lastR;
  LogMMax = L;
  M = Z[lastR];
  N = NIsTwo ? extended(2) : Div(static_cast<extended>(-cnt), L);
  LogLik = TSPLogLik(aMid, M, Upper, N);
  return aMid;
}

}  // namespace ostrevy
