#pragma once
#include <cstdint>

#include "engine/Engine.h"

// The support estimation in its plain order of evaluation: every MaxLogM forms
// each candidate's sum afresh, the bracket limit forms every pair's limit (the
// engine's UpperBoundLimit), nothing is kept between trials of a or b. The profile slopes,
// the sums behind them and the log-likelihood are the engine's own (they have
// no faster form). Same refusals and step limit as the engine.
namespace ostrevy::oracle {

extended SupportUpperBoundLimit(const Engine& g, std::int32_t lo, std::int32_t hi, extended a);
extended SupportEstimateUpperBound(const Engine& g, std::int32_t lo, std::int32_t hi, extended a, bool NIsTwo);
extended SupportEstimate(const Engine& g, std::int32_t lo, std::int32_t hi, bool NIsTwo, extended& Upper, extended& M,
                         extended& N, std::int32_t& R, extended& LogMMax, extended& LogLik);

// The same search with MaxLogM formed by ReferenceMaxLogM (ReferenceLogM.h):
// running sums in extended, no screening; for samples too large for the
// literal form.
extended SupportEstimateReference(const Engine& g, std::int32_t lo, std::int32_t hi, bool NIsTwo, extended& Upper,
                                  extended& M, extended& N, std::int32_t& R, extended& LogMMax, extended& LogLik);

}  // namespace ostrevy::oracle
