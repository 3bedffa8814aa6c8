#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "analysis/FittedDistribution.h"
#include "text/Extended.h"

namespace ostrevy {

// The inverse of Cdf: the x in [A, B] with Cdf(fit, x) = p. p <= 0 gives A,
// p >= 1 gives B. The distribution function is continuous and strictly
// increasing on [A, B] for every model, so the inverse is one-valued; at the
// UTSP's jump of the density at M it has a kink, no gap: p = Cdf(fit, M)
// gives M from either piece.
extended Quantile(const FittedDistribution& fit, extended p);

// The x in [A, B] with P(X > x) = q, from the upper tail q itself (not from
// 1 - q), so that a small q keeps its digits. q <= 0 gives B, q >= 1 gives A.
extended UpperQuantile(const FittedDistribution& fit, extended q);

// count values drawn from the fitted distribution by inversion, ascending
// (the powers of the inversion in double precision, for speed).
// They depend only on the stream of rng (which the draw advances by count
// numbers) and lie strictly inside (A, B) whenever a value does: a value
// that rounds onto an end is moved to the nearest value inside.
std::vector<extended> DrawSortedSample(const FittedDistribution& fit, std::int32_t count, std::mt19937_64& rng);

}  // namespace ostrevy
