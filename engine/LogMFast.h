#pragma once
#include <cstdint>
#include <vector>

#include "text/Extended.h"

namespace ostrevy {

class TGlobForm;

// MaxLogM for one sample and one lower bound, with any number of upper bounds.
//
//   TLowerBoundSums sums(GlobForm, lo, hi, Lower);   // once per lower bound
//   std::int32_t R;
//   extended v = sums.MaxLogM(Upper, R);             // for each trial upper bound
//
// MaxLogM(Upper, R) returns exactly what engine.MaxLogM(lo, hi, Lower, Upper, R)
// returns: the same value bit for bit, the same R, and the same arithmetic
// fault on a degenerate sample. The construction holds ln(Z[i] - Lower) for
// i = lo..hi and their running sums, so each call costs O(hi - lo)
// logarithms instead of the O((hi - lo)^2) of forming every candidate's sum
// afresh. It reads the engine's Z when built and on every call: Z must not
// change while the object is in use. Not for concurrent use (one scratch area).
class TLowerBoundSums {
 public:
  TLowerBoundSums(const TGlobForm& engine, std::int32_t lo, std::int32_t hi, extended Lower);

  extended MaxLogM(extended Upper, std::int32_t& R) const;

  std::int32_t lo() const { return lo_; }
  std::int32_t hi() const { return hi_; }
  extended lower() const { return lower_; }

 private:
  const TGlobForm& engine_;
  std::int32_t lo_;
  std::int32_t hi_;
  extended lower_;
  bool screenable_ = false;            // every Z[i] - Lower is in the screening range
  std::vector<extended> lnLeft_;       // ln(Z[lo + j] - Lower), screening accuracy
  std::vector<extended> sumLeft_;      // sum of lnLeft_[0..j-1]
  std::vector<extended> magLeft_;      // sum of |lnLeft_[0..j-1]|
  std::vector<std::int32_t> runStarts_;  // offsets j that start a run of equal values
  mutable std::vector<extended> value_;  // per run start: screening value
  mutable std::vector<extended> bound_;  // per run start: bound on its rounding error
};

// MinLogM in O(hi - lo) logarithms, with the same value, K and M as the
// candidate-by-candidate form. Used by TGlobForm::MinLogM.
extended FastMinLogM(const TGlobForm& engine, std::int32_t lo, std::int32_t hi, extended Lower,
                     extended Upper, std::int32_t& K, extended& M);

}  // namespace ostrevy
