#pragma once
#include <cstdint>

#include "engine/Engine.h"

// MaxLogM for samples too large for the literal form, in extended precision
// and without any screening in double: every candidate's log product from
// running sums of ln(Z[i] - Lower) and ln(Upper - Z[i]) taken in index
// order, then the candidates within a generous bound on those sums' rounding
// of the largest are formed literally (Engine::LogM) and compared as the
// literal form compares them (strict, the first index wins). O(s) logarithms
// plus one literal sum per close candidate: the literal form's answer
// wherever the close candidates are few.
namespace ostrevy::oracle {

extended ReferenceMaxLogM(const Engine& g, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper,
                          std::int32_t& R);

}  // namespace ostrevy::oracle
