#include "analysis/FittedDistribution.h"

#include <algorithm>
#include <cmath>

namespace ostrevy {

namespace {

// The fit on the unit scale: m, 1 - m and the weight w. 1 - m is formed from
// b - m so that it keeps its digits when m is close to b.
struct UnitShape {
  extended m;
  extended mc;
  extended w;
};

UnitShape Shape(const FittedDistribution& fit) {
  const extended width = fit.B - fit.A;
  const extended m = std::clamp((fit.M - fit.A) / width, 0.0L, 1.0L);
  const extended mc = std::clamp((fit.B - fit.M) / width, 0.0L, 1.0L);
  const extended w = fit.N1 * fit.N3 / (fit.Alpha * m * fit.N3 + mc * fit.N1);
  return {m, mc, w};
}

// The left piece covers a <= x <= m, except when m = a where it is empty.
// Its ratio z/m is (x - a)/(m - a), the right piece's (1 - z)/(1 - m) is
// (b - x)/(b - m): both formed from differences on the data's scale, so the
// density keeps its digits next to either bound.
bool OnLeftPiece(const FittedDistribution& fit, extended x) { return fit.M > fit.A && x <= fit.M; }
extended LeftRatio(const FittedDistribution& fit, extended x) { return (x - fit.A) / (fit.M - fit.A); }
extended RightRatio(const FittedDistribution& fit, extended x) { return (fit.B - x) / (fit.B - fit.M); }

}  // namespace

extended Density(const FittedDistribution& fit, extended x) {
  if (x < fit.A || x > fit.B) return 0;
  // else a <= x <= b
  const UnitShape s = Shape(fit);
  extended unit;
  if (x == fit.M && fit.M > fit.A && fit.M < fit.B) {
    // At m the larger of the two sides' values: a maximum-likelihood fit
    // counts an observation at m on the side where the density is larger
    // (the UTSP's jump; for alpha = 1 both sides agree).
    unit = s.w * std::max<extended>(fit.Alpha, 1);
  } else if (OnLeftPiece(fit, x)) {
    unit = s.w * fit.Alpha * std::pow(LeftRatio(fit, x), fit.N1 - 1);
  } else {
    // m < x <= b, or m = a; m < b here since x <= b
    unit = s.w * std::pow(RightRatio(fit, x), fit.N3 - 1);
  }
  return unit / (fit.B - fit.A);
}

extended DensityLeftOfM(const FittedDistribution& fit) {
  const UnitShape s = Shape(fit);
  return s.w * fit.Alpha / (fit.B - fit.A);
}

extended DensityRightOfM(const FittedDistribution& fit) {
  const UnitShape s = Shape(fit);
  return s.w / (fit.B - fit.A);
}

extended Cdf(const FittedDistribution& fit, extended x) {
  if (x <= fit.A) return 0;
  if (x >= fit.B) return 1;
  // else a < x < b
  const UnitShape s = Shape(fit);
  extended p;
  if (OnLeftPiece(fit, x)) {
    p = s.w * fit.Alpha * s.m / fit.N1 * std::pow(LeftRatio(fit, x), fit.N1);
  } else {
    p = 1 - s.w * s.mc / fit.N3 * std::pow(RightRatio(fit, x), fit.N3);
  }
  return std::clamp(p, 0.0L, 1.0L);
}

}  // namespace ostrevy
