#include "analysis/FittedDistribution.h"

#include <algorithm>
#include <cmath>

namespace ostrevy {

UnitShape UnitShapeOf(const FittedDistribution& fit) {
  const extended width = fit.B - fit.A;
  const extended m = std::clamp((fit.M - fit.A) / width, 0.0L, 1.0L);
  const extended mc = std::clamp((fit.B - fit.M) / width, 0.0L, 1.0L);
  const extended w = fit.N1 * fit.N3 / (fit.Alpha * m * fit.N3 + mc * fit.N1);
  return {m, mc, w};
}

PieceMasses PieceMassesOf(const FittedDistribution& fit) {
  const UnitShape s = UnitShapeOf(fit);
  return {fit.M > fit.A ? s.W * fit.Alpha * s.M / fit.N1 : 0.0L, fit.M < fit.B ? s.W * s.MC / fit.N3 : 0.0L};
}

namespace {

// The left piece covers a <= x <= m, except when m = a where it is empty.
// Its ratio z/m is (x - a)/(m - a), the right piece's (1 - z)/(1 - m) is
// (b - x)/(b - m): both formed from differences on the data's scale, so the
// density keeps its digits next to either bound.
bool OnLeftPiece(const FittedDistribution& fit, extended x) { return fit.M > fit.A && x <= fit.M; }
extended LeftRatio(const FittedDistribution& fit, extended x) { return (x - fit.A) / (fit.M - fit.A); }
extended RightRatio(const FittedDistribution& fit, extended x) { return (fit.B - x) / (fit.B - fit.M); }

// r^(1/n) for r in [0, 1], with the powers every triangular fit and uniform
// fit uses done without pow.
extended Root(extended r, extended n) {
  if (n == 2) return std::sqrt(r);
  if (n == 1) return r;
  return std::pow(r, 1 / n);
}

// The same for random draws, with the power in double precision: its relative
// error of 1e-16 is far below any sampling effect, and the double pow is many
// times faster than the extended one, which dominates a bootstrap's draws.
// A result that underflows the double range is formed in extended.
extended DrawRoot(extended r, extended n) {
  if (n == 2) return std::sqrt(r);
  if (n == 1) return r;
  const double root = std::pow(static_cast<double>(r), static_cast<double>(1 / n));
  if (root == 0 && r > 0) return std::pow(r, 1 / n);
  return root;
}

// The quantile at p (0 < p < 1) given q = 1 - p: the left piece inverts
// p = left * ((x - a)/(m - a))^n1, the right one q = right * ((b - x)/(b - m))^n3.
// q is passed on its own so that a caller that has it exactly keeps the
// digits of the upper tail.
template <extended (*RootOf)(extended, extended)>
extended Invert(const FittedDistribution& fit, const PieceMasses& pieces, extended p, extended q) {
  if (p <= pieces.Left) {
    const extended x = fit.A + (fit.M - fit.A) * RootOf(std::min(p / pieces.Left, 1.0L), fit.N1);
    return std::min(x, fit.M);
  }
  const extended x = fit.B - (fit.B - fit.M) * RootOf(std::min(q / pieces.Right, 1.0L), fit.N3);
  return std::clamp(x, fit.M, fit.B);
}

}  // namespace

Tails TailsAt(const FittedDistribution& fit, extended x) {
  if (x <= fit.A) return {0, 1};
  if (x >= fit.B) return {1, 0};
  // else a < x < b
  const PieceMasses pieces = PieceMassesOf(fit);
  const extended left = pieces.Left;
  const extended right = pieces.Right;
  // The piece's own tail by its power; the other one as 1 minus it while
  // that keeps its digits (the tail at most 1/2), else by expm1.
  Tails t;
  if (fit.M > fit.A && x <= fit.M) {
    t.Lower = left * std::pow((x - fit.A) / (fit.M - fit.A), fit.N1);
    t.Upper = t.Lower <= 0.5L ? 1 - t.Lower
                              : right - left * std::expm1(fit.N1 * std::log1p(-(fit.M - x) / (fit.M - fit.A)));
  } else {
    t.Upper = right * std::pow((fit.B - x) / (fit.B - fit.M), fit.N3);
    t.Lower = t.Upper <= 0.5L ? 1 - t.Upper
                              : left - right * std::expm1(fit.N3 * std::log1p(-(x - fit.M) / (fit.B - fit.M)));
  }
  return {std::clamp(t.Lower, 0.0L, 1.0L), std::clamp(t.Upper, 0.0L, 1.0L)};
}

extended Density(const FittedDistribution& fit, extended x) {
  if (x < fit.A || x > fit.B) return 0;
  // else a <= x <= b
  const UnitShape s = UnitShapeOf(fit);
  extended unit;
  if (x == fit.M && fit.M > fit.A && fit.M < fit.B) {
    // At m the larger of the two sides' values: a maximum-likelihood fit
    // counts an observation at m on the side where the density is larger
    // (the UTSP's jump; for alpha = 1 both sides agree).
    unit = s.W * std::max<extended>(fit.Alpha, 1);
  } else if (OnLeftPiece(fit, x)) {
    unit = s.W * fit.Alpha * std::pow(LeftRatio(fit, x), fit.N1 - 1);
  } else {
    // m < x <= b, or m = a; m < b here since x <= b
    unit = s.W * std::pow(RightRatio(fit, x), fit.N3 - 1);
  }
  return unit / (fit.B - fit.A);
}

extended DensityLeftOfM(const FittedDistribution& fit) {
  const UnitShape s = UnitShapeOf(fit);
  return s.W * fit.Alpha / (fit.B - fit.A);
}

extended DensityRightOfM(const FittedDistribution& fit) {
  const UnitShape s = UnitShapeOf(fit);
  return s.W / (fit.B - fit.A);
}

extended Cdf(const FittedDistribution& fit, extended x) {
  if (x <= fit.A) return 0;
  if (x >= fit.B) return 1;
  // else a < x < b
  const PieceMasses pieces = PieceMassesOf(fit);
  extended p;
  if (OnLeftPiece(fit, x)) {
    p = pieces.Left * std::pow(LeftRatio(fit, x), fit.N1);
  } else {
    p = 1 - pieces.Right * std::pow(RightRatio(fit, x), fit.N3);
  }
  return std::clamp(p, 0.0L, 1.0L);
}

extended UpperTail(const FittedDistribution& fit, extended x) { return TailsAt(fit, x).Upper; }

extended LowerTail(const FittedDistribution& fit, extended x) { return TailsAt(fit, x).Lower; }

extended Quantile(const FittedDistribution& fit, extended p) {
  if (!(p > 0)) return fit.A;
  if (p >= 1) return fit.B;
  return Invert<Root>(fit, PieceMassesOf(fit), p, 1 - p);
}

extended UpperQuantile(const FittedDistribution& fit, extended q) {
  if (!(q > 0)) return fit.B;
  if (q >= 1) return fit.A;
  return Invert<Root>(fit, PieceMassesOf(fit), 1 - q, q);
}

std::vector<extended> DrawSortedSample(const FittedDistribution& fit, std::int32_t count, std::mt19937_64& rng) {
  std::vector<extended> out;
  if (count <= 0) return out;
  const auto n = static_cast<std::size_t>(count);

  // Sorted 64-bit uniforms by a bucket sort on their leading bits (about one
  // value per bucket) and insertion sort inside the buckets: linear time.
  std::vector<std::uint64_t> raw(n);
  for (std::uint64_t& u : raw) u = rng();
  int bits = 1;
  while (bits < 20 && (std::size_t{1} << bits) < n) ++bits;
  const int shift = 64 - bits;
  std::vector<std::uint32_t> start((std::size_t{1} << bits) + 1, 0);
  for (std::uint64_t u : raw) ++start[(u >> shift) + 1];
  for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  std::vector<std::uint64_t> sorted(n);
  for (std::uint64_t u : raw) sorted[start[u >> shift]++] = u;
  for (std::size_t i = 1; i < n; ++i) {
    const std::uint64_t u = sorted[i];
    std::size_t j = i;
    for (; j > 0 && sorted[j - 1] > u; --j) sorted[j] = sorted[j - 1];
    sorted[j] = u;
  }

  // u | 1 is odd, so p = (u | 1) / 2^64 lies strictly inside (0, 1) and both
  // p and 1 - p are exact in the 64-bit mantissa.
  const PieceMasses pieces = PieceMassesOf(fit);
  // A value that rounds onto an end of the support (a uniform near 0 or 1
  // on a support narrow for its magnitude) goes to the nearest value inside:
  // a fit with fixed bounds must be able to fit its own draws again.
  const extended inLow = std::nextafter(fit.A, fit.B);
  const extended inHigh = std::nextafter(fit.B, fit.A);
  const bool roomInside = inLow <= inHigh;
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t u = sorted[i] | 1;
    const extended p = static_cast<extended>(u) * 0x1p-64L;
    const extended q = static_cast<extended>(~u + 1) * 0x1p-64L;  // (2^64 - u) / 2^64
    out[i] = Invert<DrawRoot>(fit, pieces, p, q);
    if (roomInside) out[i] = std::clamp(out[i], inLow, inHigh);
    // pow may round two neighbouring uniforms one unit out of order.
    if (i > 0 && out[i] < out[i - 1]) out[i] = out[i - 1];
  }
  return out;
}

}  // namespace ostrevy
