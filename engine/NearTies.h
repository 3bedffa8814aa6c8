#pragma once
// Deciding between candidates whose log products lie within rounding of each
// other, without forming each product afresh.
//
// When many candidate thresholds of MaxLogM or MinLogM lie within the
// rounding bound of the best (sample values within rounding of each other),
// forming every candidate's sum costs O(n) logarithms each, O(n^2) in all,
// and which of them wins is decided by the rounding of those sums alone.
// Beyond a bounded number of such candidates the winner is decided instead by
// the differences between neighbouring candidates: each difference involves
// only the values between the two thresholds and is formed from logarithms of
// quotients close to 1 (log1p of a difference of nearby values), so it is
// accurate to a few units of the last place of its own terms, where a sum
// formed afresh carries rounding of the order of n units of the last place of
// its largest terms. All differences together cost O(n).
#include <cstdint>
#include <vector>

#include "engine/StandardisedSample.h"
#include "text/Extended.h"

namespace ostrevy {

// Most candidates within the rounding bound of the best that are still formed
// afresh and compared in the original order (so the result is bit for bit
// that of the candidate-by-candidate form); beyond it the differences decide.
// The fixed-bounds estimators make one such decision per estimate; the
// support search one per trial upper bound (about 1500 at s = 10000), where
// each candidate formed afresh costs about 0.3 ms.
constexpr std::int32_t kLiteralCandidatesFixed = 64;
constexpr std::int32_t kLiteralCandidatesSearch = 1;

// A threshold t of the log product over Z[lo..hi] with the left terms over
// lo..k and the right terms over k+1..hi, Z[k] <= t <= Z[k+1]. A sample value
// as threshold may count on either side (its own term is ln 1 = 0).
struct Threshold {
  extended t = 0;
  std::int32_t k = 0;
};

// For thresholds c[0], c[1], ... ascending in t and k: diff[m] is the log
// product at c[m] minus the one at c[0], and err[m] a bound on its error.
void LogProductDifferences(StandardisedSample Z, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper,
                           const std::vector<Threshold>& c, std::vector<extended>& diff, std::vector<extended>& err);

// The candidates that may still win after the differences: those m whose
// diff[m] lies, with err[m] and the rounding bound literal[m] of the sum
// formed afresh, within reach of the best (the largest when largest is true,
// else the smallest). Returns their positions in c, ascending; best receives
// the first position of the best diff (ties to the first).
std::vector<std::int32_t> StillOpen(const std::vector<extended>& diff, const std::vector<extended>& err,
                                    const std::vector<extended>& literal, bool largest, std::int32_t& best);

}  // namespace ostrevy
