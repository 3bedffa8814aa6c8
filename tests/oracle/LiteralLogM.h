#pragma once
#include <cstdint>

#include "engine/Engine.h"

// The log-product routines and the fixed-support triangular and TSP estimates
// in their plain order of evaluation: every candidate's sum formed afresh,
// left terms then right terms in increasing index order, strict comparisons
// (the engine's literal forms, engine/Literal.h). They read the engine's Z and
// SampleSize only, and are the reference that the engine's running-sum forms
// must reproduce.
namespace ostrevy::oracle {

extended LogM(const Engine& g, std::int32_t r, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper);
extended LogMAt(const Engine& g, std::int32_t k, std::int32_t lo, std::int32_t hi, extended M, extended Lower,
                extended Upper);
extended MaxLogM(const Engine& g, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper, std::int32_t& R);
extended MinLogM(const Engine& g, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper, std::int32_t& K,
                 extended& M);
void EstimateUnimodal(const Engine& g, bool NIsTwo, extended& M, extended& N, extended& LogLik);
void EstimateUShaped(const Engine& g, extended& M, extended& N, extended& LogLik);
void EstimateTSPFixed(const Engine& g, extended& M, extended& N, extended& LogLik);

// Sum of the magnitudes of the terms of the log product at the threshold M
// over an ascending Z[lo..hi]: the scale against which a sum's rounding is
// judged. Values equal to M contribute ln 1 = 0 on either side.
extended LogProductMagnitude(const Engine& g, std::int32_t lo, std::int32_t hi, extended M, extended Lower,
                             extended Upper);

}  // namespace ostrevy::oracle
