#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "command/FittedDistribution.h"
#include "text/Extended.h"

namespace ostrevy {

// The fitted distribution's functions, all from one unit shape (the value
// type is command/FittedDistribution.h): density, distribution function,
// both tails, quantiles, random draws and the two pieces' masses.

// The fit on the unit scale z = (x - a)/(b - a): m, 1 - m and the weight
// w = n1*n3/(alpha*m*n3 + (1 - m)*n1). 1 - m is formed from b - m so that it
// keeps its digits when m is close to b.
struct UnitShape {
  extended M;
  extended MC;
  extended W;
};
UnitShape UnitShapeOf(const FittedDistribution& fit);

// The two pieces' probabilities: Cdf(M) = w*alpha*m/n1 left of M and
// 1 - Cdf(M) = w*(1 - m)/n3 right of it, each formed on its own so that
// either keeps its digits when it is small. An empty piece has 0.
struct PieceMasses {
  extended Left;
  extended Right;
};
PieceMasses PieceMassesOf(const FittedDistribution& fit);

// The density at x: 0 outside [A, B]. At x = M strictly inside (A, B) it is
// the larger of the values from the left and from the right (they differ by
// the UTSP's jump Alpha), the side on which a maximum-likelihood fit counts an
// observation at M; at M = A the right piece's value, at M = B the left's. Where a power
// below 1 makes the density unbounded (at A when N1 < 1, at B when N3 < 1)
// the value there is +infinity.
extended Density(const FittedDistribution& fit, extended x);

// The limits of the density at M from the left and from the right; they
// differ by the factor Alpha (the jump of the UTSP).
extended DensityLeftOfM(const FittedDistribution& fit);
extended DensityRightOfM(const FittedDistribution& fit);

// The distribution function at x: 0 below A, 1 above B, continuous on [A, B].
extended Cdf(const FittedDistribution& fit, extended x);

// Both tails at x: F(x) and 1 - F(x), each formed so that it keeps its digits
// when small. Within a piece, 1 - r^n is -expm1(n log1p(r - 1)) with r - 1
// formed from a difference of data values.
struct Tails {
  extended Lower;
  extended Upper;
};
Tails TailsAt(const FittedDistribution& fit, extended x);

// 1 - Cdf(fit, x), formed without the cancellation of 1 - Cdf in the right tail.
extended UpperTail(const FittedDistribution& fit, extended x);
// Cdf(fit, x), formed so that it keeps its digits when small on either piece.
extended LowerTail(const FittedDistribution& fit, extended x);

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
