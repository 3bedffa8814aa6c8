#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "engine/NearTies.h"
#include "engine/ScreenKernels.h"
#include "engine/StandardisedSample.h"
#include "engine/ZeroedStorage.h"
#include "text/Extended.h"

namespace ostrevy {

// MaxLogM for one sample and one lower bound, with any number of upper bounds.
//
//   LowerBoundSums sums(z, lo, hi, Lower);          // once per lower bound
//   std::int32_t R;
//   extended v = sums.MaxLogM(Upper, R);             // for each trial upper bound
//
// MaxLogM(Upper, R) returns the largest log product LogM(r, lo, hi, Lower,
// Upper) over r = lo..hi and, in R, the first r attaining it: bit for bit the
// value LiteralMaxLogM (Literal.h) forms candidate by candidate, with the same
// arithmetic fault on a degenerate sample.
// The sums hold ln(Z[i] - Lower) for i = lo..hi and their running sums, so a
// call costs O(hi - lo) logarithms instead of the O((hi - lo)^2) of forming
// every candidate's sum afresh. They read the sample z when built and on
// every call: z[lo..hi] must not change while they are in use (build anew, or
// Reset, after it does). Not for concurrent use (one scratch area).
class LowerBoundSums {
 public:
  LowerBoundSums() = default;  // empty: Reset before use
  LowerBoundSums(StandardisedSample z, std::int32_t lo, std::int32_t hi, extended Lower);

  // Rebuilds the sums for another range or lower bound, keeping the storage.
  void Reset(StandardisedSample z, std::int32_t lo, std::int32_t hi, extended Lower);
  // Another lower bound over the same range of unchanged sample values.
  void SetLower(extended Lower);

  // Most near-tied candidates formed afresh (bit for bit the
  // candidate-by-candidate result); beyond it the differences between
  // neighbours decide (NearTies.h).
  void SetLiteralLimit(std::int32_t limit) { maxLiteral_ = limit; }

  extended MaxLogM(extended Upper, std::int32_t& R) const;

  // The winner of MaxLogM(Upper) and bounds on its value, for callers that
  // need the value itself only now and then. R is exactly MaxLogM's R. When
  // exact is true, low and high both equal the value MaxLogM returns;
  // otherwise that value lies in [low, high] and has not been formed (the
  // screening left a single candidate). Same faults as MaxLogM.
  struct Enclosure {
    std::int32_t R = 0;
    extended low = 0;
    extended high = 0;
    bool exact = false;
  };
  Enclosure EncloseMaxLogM(extended Upper) const;

  // EncloseMaxLogM(Upper) when the caller has shown that the winner's offset
  // r - lo lies in [first, last] (the support search, from the screening at
  // the ends of its bracket for Upper), every candidate outside it lying
  // below another by more than its screening bounds (IsolateRelative relies
  // on that margin to answer as EncloseMaxLogM would): only the distances
  // from Upper to Z[lo + first..hi] are screened and only those candidates
  // compared, and Narrow and EncloseSumDUpper work on winners in that range.
  // Where that leaves more than one candidate, the comparison in relative
  // terms or the narrower bounds of Narrow decide among a few; where they do
  // not, or the screening does not hold, it is EncloseMaxLogM(Upper) itself.
  // reach: how far from Upper the caller's next upper bounds lie (the
  // half-width of its bracket). When positive, the sums over the sample
  // values far below Upper are kept as a model (Taylor series in the upper
  // bound, with proven error bounds) that later calls near Upper use instead
  // of every logarithm.
  Enclosure EncloseRange(extended Upper, std::int32_t first, std::int32_t last, double reach = 0) const;

  // EncloseRange(Upper, first, last, reach), or EncloseMaxLogM(Upper) when
  // first..last holds every candidate, except where the screening leaves
  // several candidates that it would go on to decide among (the narrower
  // bounds, the differences, sums formed afresh): then it returns false
  // before deciding, with those candidates and bounds on each one's sum
  // formed afresh in SeveralLeft() (whichever the decision would name is
  // among them, its sum within its bounds). Then, either SettleSeveral(Upper)
  // when the caller needs no winner (it leaves the screening that
  // ScreenedRange reports as the decision would have), or
  // ResolveSeveral(Upper, e), which goes on towards the decision and may stop
  // once more in the same way (after a range, at the screening of every
  // candidate). True, with e set, otherwise.
  struct Several {
    std::vector<std::int32_t> offset;
    std::vector<extended> low, high;
  };
  bool EncloseUnlessSeveral(extended Upper, std::int32_t first, std::int32_t last, double reach, Enclosure& e) const;
  const Several& SeveralLeft() const { return several_; }
  void SettleSeveral(extended Upper) const;
  bool ResolveSeveral(extended Upper, Enclosure& e) const;

  // The candidates (offsets first..last) that the last EncloseMaxLogM or
  // EncloseRange at Upper screened, with their values and bounds; false when
  // it screened none.
  bool ScreenedRange(extended Upper, std::int32_t& first, std::int32_t& last) const;
  // Hands the screening values and bounds over to the caller by swapping
  // storage (the caller's vectors come back in their place, sized for every
  // candidate, their contents stale); the screening is no longer at hand
  // afterwards (ScreenedRange false).
  void TakeScreening(std::vector<double>& value, std::vector<double>& bound) const;
  // 0 where a run of equal values starts (a candidate), -infinity elsewhere.
  std::span<const double> Penalty() const { return penalty_; }

  // Whether the upper bound prepared last took the sums over the values far
  // below it from the tail model (see EncloseRange).
  bool UsedTailModel() const { return prepared_ && tailUsed_; }

  // Narrower bounds on the value of an enclosure e = EncloseMaxLogM(Upper)
  // that is not exact, from the same screening logarithms summed in extended
  // (about n ud instead of n^2 ud wide); e itself when exact.
  Enclosure Narrow(const Enclosure& e, extended Upper) const;

  // Bounds on SumDUpper(R, hi, Upper) for the R of the last EncloseMaxLogM
  // or MaxLogM with this Upper: false when they are not at hand (the
  // distances to Upper were not screened); otherwise the sum lies in
  // [low, high] and forming it raises no fault.
  bool EncloseSumDUpper(std::int32_t R, extended Upper, extended& low, extended& high) const;

  // UpperBoundLimitOf(z, lo, hi, Lower), the same value and faults,
  // forming in extended only the pairs that the screening leaves open.
  extended UpperBoundLimit() const;

  // The screening logarithms, for the unit-interval sums built on these:
  // ln(Z[lo + j] - Lower) and, after PrepareUpper(Upper) returned true,
  // ln(Upper - Z[lo + j]), j = 0..hi - lo.
  bool screenable() const { return screenable_; }
  bool PrepareUpper(extended Upper) const;
  const std::vector<double>& LeftLogs() const { return lnLeft_; }
  const std::vector<double>& RightLogs() const { return lnRight_; }
  // The running sums of LeftLogs() and of their magnitudes over 0..j-1,
  // j = 0..hi - lo + 1: formed (by Reset and SetLower) only after
  // KeepLeftSums(true), not kept otherwise (two arrays of s doubles that
  // only the unit-interval sums read).
  void KeepLeftSums(bool keep) { keepLeftSums_ = keep; }
  const std::vector<double>& LeftSums() const { return sumLeft_; }
  const std::vector<double>& LeftMagnitudes() const { return magLeft_; }

  std::int32_t lo() const { return lo_; }
  std::int32_t hi() const { return hi_; }
  extended lower() const { return lower_; }

 private:
  StandardisedSample z_;
  std::int32_t lo_ = 1;
  std::int32_t hi_ = 0;
  extended lower_ = 0;
  bool screenable_ = false;          // every Z[i] - Lower is in the screening range
  screen::SplitSample split_;        // Z[lo..hi] as pairs of doubles
  std::vector<double> lnLeft_;       // ln(Z[lo + j] - Lower), screening accuracy
  bool keepLeftSums_ = false;
  std::vector<double> sumLeft_;      // sum of lnLeft_[0..j-1] (when kept)
  std::vector<double> magLeft_;      // sum of |lnLeft_[0..j-1]| (when kept)
  std::vector<double> left_;         // sumLeft_[j] - j lnLeft_[j]: the left part of candidate j
  std::vector<double> leftMag_;      // magLeft_[j] + j |lnLeft_[j]|
  // 0 where a run of equal values starts, -infinity elsewhere: written only
  // where it is -infinity, so a sample without ties keeps no memory for it.
  ZeroedVector<double> penalty_;
  bool penaltyTies_ = false;         // penalty_ holds a -infinity
  bool leftDistances_ = false;       // lnLeft_ came from the split values (DistanceLogs)
  mutable bool partners_ = false;    // partner_ is filled
  mutable std::vector<std::int32_t> partner_;  // first later offset with another value, or -1
  // Bounds on each pair's bracket limit, when value_ and bound_ hold a
  // screening that must stay (UpperBoundLimit uses those otherwise).
  mutable std::vector<double> limitLow_, limitHigh_;
  // For the last upper bound prepared:
  mutable bool prepared_ = false;
  mutable bool distances_ = false;   // dRight_ holds the distances
  mutable extended upper_ = 0;
  mutable std::vector<double> dRight_;    // Upper - Z[lo + j] in double (SetLower writes its own distances here, unread)
  mutable std::vector<double> lnRight_;   // ln(Upper - Z[lo + j])
  mutable bool partial_ = false;         // only offsets from partialFrom_ are prepared (EncloseSingle)
  mutable std::int32_t partialFrom_ = 0;
  mutable bool valuesValid_ = false;     // value_ and bound_ hold the screening at valuesUpper_
  mutable extended valuesUpper_ = 0;     // for the offsets valuesFirst_..valuesLast_
  mutable std::int32_t valuesFirst_ = 0, valuesLast_ = -1;
  mutable std::vector<double> value_;     // per candidate: screening value
  mutable std::vector<double> bound_;     // per candidate: bound on its rounding error
  std::int32_t maxLiteral_ = kLiteralCandidatesFixed;
  mutable std::vector<std::int32_t> near_;       // candidates within the bound of the best
  mutable Several several_;                      // what NarrowToOne leaves undecided
  // EncloseUnlessSeveral: whether to stop at several candidates, and where
  // the call stopped.
  enum class Stopped { None, Range, Full };
  mutable bool stopAtSeveral_ = false;
  mutable Stopped stopped_ = Stopped::None;
  bool StopAtSeveral() const;
  // Screens every candidate at the prepared Upper (values, bounds, the
  // screened range); returns the best guaranteed value.
  double ScreenEvery(extended Upper) const;
  // EncloseMaxLogM's decision among the candidates in near_ once the
  // narrower bounds have left several.
  Enclosure DecideNear(extended Upper) const;
  mutable std::vector<extended> narrowLow_, narrowHigh_;
  // For NarrowSum, formed when first needed: running sums in extended of
  // lnLeft_ over the blocks of offsets below each block (leftBlockExt_) for
  // the lower bound, and for the upper
  // bound prepared the sums of lnRight_ and |lnRight_| over the blocks at and
  // above each block of offsets (rightBlockExt_, rightBlockMag_).
  mutable bool leftExtReady_ = false, rightExtReady_ = false;
  mutable std::vector<extended> leftBlockExt_, rightBlockExt_;
  mutable std::vector<double> rightBlockMag_;
  void BuildRightBlocks() const;
  // Sums of lnRight_ and |lnRight_| over the offsets j + 1..n - 1.
  extended RightSumAbove(std::int32_t j) const;
  double RightMagAbove(std::int32_t j) const;

  // The tail model: for the offsets t0..t1, whose values lie far below the
  // reference upper bound c, the sums of ln(Upper - z), 1 / (Upper - z) and
  // (z - z[t0]) / (Upper - z) at any Upper near c, from their Taylor series
  // in Upper - c (TailAt). It depends on the sample and c only, so it
  // outlives changes of the lower bound.
  struct TailModel {
    bool valid = false;
    extended c = 0;
    std::int32_t t0 = 0, t1 = -1;
    double bigZ = 0;  // the largest |zh| over t0..t1
    screen::TailMomentSums m{};
  };
  // The model's sums at one upper bound, and bounds on their errors.
  struct TailSums {
    double log = 0, logErr = 0, mag = 0;   // sum of ln(Upper - z); a bound on the sum of |ln(Upper - z)|
    double inv = 0, invErr = 0;            // sum of 1 / (Upper - z)
    double weighted = 0, weightedErr = 0;  // sum of (z - z[t0]) / (Upper - z)
  };
  mutable TailModel tail_;
  mutable bool tailUsed_ = false;   // the prepared upper bound took t0..t1 from tail_
  mutable TailSums tailAt_;         // the model's sums there
  mutable bool topReady_ = false;   // topSum_ and topMag_ hold lnRight_ summed over t1 + 1..n - 1
  mutable extended topSum_ = 0;
  mutable double topMag_ = 0;
  // The model's sums at Upper; false when there is no model or Upper lies
  // too far from its reference.
  bool TailAt(extended Upper, TailSums& out) const;
  // A model at Upper from the distances and logarithms just prepared for
  // the offsets from first on, for upper bounds within reach of Upper.
  void BuildTail(extended Upper, std::int32_t first, std::int32_t last, double reach) const;
  void BuildTop() const;
  // EncloseSumDUpper's sum and slack for the candidate at offset r when the
  // prepared upper bound took t0..t1 from the model.
  void TailSumDUpper(std::int32_t r, double& sum, double& slack) const;

  // Bounds on the sum formed afresh of candidate j from the screening
  // logarithms for the prepared upper bound.
  void NarrowSum(std::int32_t j, extended& low, extended& high) const;
  // Narrows the candidates in near_ (when few) by NarrowSum; true, with e
  // set to the one left, when a single candidate remains.
  bool NarrowToOne(Enclosure& e) const;
  // The candidates in near_ (from the screening at the prepared upper bound,
  // every distance screened) compared in relative terms; true, with e set,
  // when one of them wins by a margin that decides every later comparison.
  // formedOnly: the candidates in near_ are all that the decision would form
  // afresh (none set aside by the differences), so a winner ahead of the
  // others by twice the rounding of those sums is the one they would name.
  bool IsolateRelative(Enclosure& e, bool formedOnly = false) const;
  mutable bool valueOnly_ = false;  // within MaxLogM, which forms the winner's sum
  mutable std::vector<double> relValue_, relBound_, relApart_;  // per candidate in near_
};

// The logarithms of Z[i] and 1 - Z[i] for i = 1..s with their running sums:
// what MaxLogM(1, s, 0, 1) and MinLogM(1, s, 0, 1) both need, built once for
// the two branches of the TSP estimate. The results (value bit for bit, R, K,
// M, faults) are those of the literal forms LiteralMaxLogM(1, s, 0, 1) and
// LiteralMinLogM(1, s, 0, 1). Same conditions of use as above. The
// logarithms and the left running sums are those of the embedded
// LowerBoundSums (no copies: a sample of 10^6 values keeps every array of
// s doubles it can spare); MinLogM forms the right running sums as it goes.
class UnitIntervalSums {
 public:
  UnitIntervalSums() = default;  // empty: Reset before use
  UnitIntervalSums(StandardisedSample z, std::int32_t s) { Reset(z, s); }

  void Reset(StandardisedSample z, std::int32_t s);

  extended MaxLogM(std::int32_t& R) const;
  extended MinLogM(std::int32_t& K, extended& M) const;

  // Bounds [low, high] on the value MinLogM would return, when its screening
  // leaves a single candidate (false otherwise): a caller that can decide
  // from them needs no sum formed. MinLogM then reuses that screening.
  bool EncloseMinLogM(extended& low, extended& high) const;

 private:
  StandardisedSample z_;
  std::int32_t s_ = 0;
  bool screenable_ = false;               // every Z[i] and 1 - Z[i] is in the screening range
  mutable bool screened_ = false;         // near_ holds MinLogM's screening
  struct Choice {
    std::int32_t j;  // sample index, 0 when the threshold is 0, 1 or q
    extended q;
  };
  Choice Choose(std::int32_t r) const;
  // MinLogM's screening: every candidate within reach of the smallest into near_.
  void ScreenMinLogM() const;
  LowerBoundSums sums_;                   // MaxLogM(1, s, 0, 1), the logarithms and the left sums
  // MinLogM's candidates within reach of the smallest: position r, screening
  // value and bound on its rounding error.
  struct Near {
    std::int32_t r;
    double value, bound;
  };
  mutable std::vector<Near> near_;
};

// The bracket limit of one pair (k, j) of the support search:
// (Z[j] - d Z[k]) / (1 - d), d = ((Z[k] - a) / (Z[j] - a))^(k / (cnt - k)).
extended UpperLimitOfPair(StandardisedSample Z, std::int32_t k, std::int32_t j, std::int32_t cnt, extended a);

// Bounds [lo, hi] on UpperLimitOfPair(Z, k, j, cnt, a), on its exact value
// and on the one formed in extended, for pairs whose 1 - d is small (formed
// through log1p and expm1); false when it cannot bound the pair.
bool BoundPairLimit(StandardisedSample Z, std::int32_t k, std::int32_t j, std::int32_t cnt, extended a, double& lo,
                    double& hi);

// Upper end of the bracket for b given a over z[lo..hi]: the largest bracket
// limit over the pairs; pairs of equal values are passed over. Refuses a
// sample without two distinct values (Engine::UpperBoundLimit).
extended UpperBoundLimitOf(StandardisedSample Z, std::int32_t lo, std::int32_t hi, extended a);

}  // namespace ostrevy
