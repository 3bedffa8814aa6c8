#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "analysis/FittedDistribution.h"
#include "command/ModelChoice.h"
#include "text/Extended.h"

namespace ostrevy {

struct FitWorkspace;

// The maximum-likelihood answer of a sample for one model choice, found
// globally and independently of the described searches (which are local and
// may fault). It says whether the likelihood has a maximum; where it has none
// it names the limit approached and its log-likelihood, and offers the best
// fit under a named regularity rule.
//
// Where the likelihood runs off, per model (bounds fixed at a < X(1),
// b > X(s), or estimated):
//  - triangular, fixed: always a maximum (m at a sample value).
//  - TSP, fixed: always a maximum (n may be below 1: the bounds lie outside
//    the sample, so the density stays finite at every value).
//  - GTSP, fixed: the supremum is finite but may be approached only as a
//    power grows without end with m at X(1) (n1 -> inf, the left piece
//    vanishing) or at X(s) (n3 -> inf): the limit is the one-piece power
//    density on [X(1), b] (or [a, X(s)]).
//  - UTSP, fixed: never a maximum. With only X(1) left of m and m -> X(1)
//    from above, n1 and alpha grow together and the log-likelihood grows
//    without bound (likewise at X(s)). Regular rule: at least two distinct
//    values on each side of m.
//  - triangular, bounds estimated: always a maximum (m = a = X(1) or
//    m = b = X(s) included: the right or left triangle).
//  - TSP, bounds estimated: with n < 1 the likelihood has no maximum on any
//    sample (the density at X(1) grows without bound as a approaches it), so
//    the answer is always taken under the rule "every power >= 1 and finite
//    bounds" (Rule is PowersAtLeastOne, Best is that fit, SearchNBelowOne
//    says whether the described search's answer lay below 1). Under the rule
//    the likelihood may still rise without end as the bounds widen and n
//    grows, towards a two-sided exponential: Kind is then Limit, BestLogLik
//    the limit's, and Best and Regular the best fit within the search's
//    reach (gaps up to 1e6 times the sample's range).
//  - GTSP, regular rule: finite powers, i.e. at least two distinct values on
//    each side of m (so neither piece can collapse onto one value).

enum class BestFitKind {
  Maximum,    // Best is the maximum of the likelihood (finite parameters)
  Limit,      // the supremum is finite but only approached: Best describes the limit
  Unbounded,  // the log-likelihood grows without bound (BestLogLik is +infinity)
};

// Where the supremum is approached when Kind is not Maximum.
enum class LimitShape {
  None,
  // m at X(1) (the run of values equal to X(1) left of it), n1 -> inf; UTSP:
  // with alpha -> inf too.
  LeftPowerRunsOff,
  // m at X(s), n3 -> inf; UTSP: with alpha -> 0.
  RightPowerRunsOff,
  // TSP with estimated bounds: a -> -inf, b -> inf, n -> inf towards a
  // two-sided exponential (mode LimitMode, scales LimitLeft and LimitRight).
  TwoSidedExponential,
};

// The rule that defines the regular fit.
enum class RegularRule {
  None,
  TwoValuesEachSide,  // UTSP and GTSP fixed: >= 2 distinct values on each side of m
  PowersAtLeastOne,   // estimated bounds: every power >= 1 and finite bounds
};

struct ModelFit {
  FittedDistribution Fit;  // on the data's scale
  extended LogLik = 0;
  // Index (1-based, into the sorted sample) of the last value counted left
  // of m (0: none). For the UTSP with a value at m it says on which side the
  // likelihood counts it.
  std::int32_t Split = 0;
};

struct ModelBestFit {
  ModelChoice Model = ModelChoice::FixedTriangular;
  BestFitKind Kind = BestFitKind::Maximum;
  LimitShape Limit = LimitShape::None;

  // Maximum: the best fit. Limit (GTSP): the limit's parameters, the power
  // that runs off set to +infinity (its density is then that of the one
  // remaining piece); Limit (TSP, estimated bounds): the best fit within
  // reach. Unbounded (UTSP): where it runs off, m at X(1) with n1 and alpha
  // +infinity and n3 that of the right piece.
  ModelFit Best;
  // The log-likelihood of Best: the maximum, the supremum approached, or
  // +infinity.
  extended BestLogLik = 0;

  // The two-sided exponential's parameters (LimitShape::TwoSidedExponential).
  extended LimitMode = 0, LimitLeft = 0, LimitRight = 0;

  // The best fit under Rule when Kind is not Maximum; nothing when the rule
  // admits no fit (fewer than two distinct values on a side) or Kind is
  // Maximum.
  RegularRule Rule = RegularRule::None;
  std::optional<ModelFit> Regular;

  // Estimated bounds only, from the described search's answer when one was
  // given: its n < 1, or its b at the top of its bracket.
  bool SearchNBelowOne = false;
  bool BracketLimited = false;
  extended BracketTop = 0;

  // The fit to offer beside the described search's answer: Best when it is a
  // maximum, else Regular (nothing when neither exists).
  const ModelFit* Offered() const {
    if (Kind == BestFitKind::Maximum) return &Best;
    return Regular ? &*Regular : nullptr;
  }
};

// The described search's answer, when it gave one (data's scale).
struct SearchFit {
  FittedDistribution Fit;
  extended LogLik = 0;
};

// The maximum-likelihood answer for `model` on `sample` (sorted ascending,
// at least two distinct values). For the fixed-bounds models a < X(1) and
// b > X(s) are the typed bounds; the estimated-bounds models ignore them.
// `search` is the described search's answer when it gave one (it starts the
// local polish of the estimated-bounds search and sets the search flags); the
// answer never depends on it otherwise, so a faulted search loses nothing.
// Never raises an arithmetic fault; throws SampleRefusal only for samples
// with fewer than two distinct values (or, fixed, bounds not enclosing the
// sample).
ModelBestFit FindModelBestFit(ModelChoice model, std::span<const extended> sample, extended a, extended b,
                              const std::optional<SearchFit>& search = std::nullopt);

// Likewise for the sample in workspace.Store, without a copy of it: the
// estimated-bounds search runs on workspace.Engine, whose parameters and
// standardised sample it leaves as its last evaluation set them (a sample
// of 10^6 values would otherwise keep a second store and engine, 32 MB).
ModelBestFit FindModelBestFit(ModelChoice model, FitWorkspace& workspace, extended a, extended b,
                              const std::optional<SearchFit>& search = std::nullopt);

}  // namespace ostrevy
