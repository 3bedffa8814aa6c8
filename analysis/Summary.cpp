#include "analysis/Summary.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "analysis/FittedDistribution.h"
#include "analysis/GoodnessOfFit.h"
#include "text/NumberText.h"

namespace ostrevy {

namespace {

// The two pieces of the mixture: their probabilities, the distance from M to
// the bound on their side, their powers and their densities next to M.
struct Piece {
  extended mass;   // 0 for an empty piece
  extended reach;  // M - A on the left, B - M on the right
  extended n;
  extended heightAtM;  // unit-scale density at M from this side (times B - A)
};

struct Pieces {
  Piece left;
  Piece right;
};

Pieces PiecesOf(const FittedDistribution& fit) {
  const extended w = UnitShapeOf(fit).W;
  const PieceMasses masses = PieceMassesOf(fit);
  Pieces p;
  p.left = {masses.Left, fit.M - fit.A, fit.N1, w * fit.Alpha};
  p.right = {masses.Right, fit.B - fit.M, fit.N3, w};
  return p;
}

// E[Y^k] for Y ~ Beta(1, n): k!/((n + 1)...(n + k)).
extended BetaMoment(extended n, int k) {
  extended c = 1;
  for (int j = 1; j <= k; ++j) c *= j / (n + j);
  return c;
}

// Mean, variance and third central moment of Beta(1, n).
extended BetaMean(extended n) { return 1 / (n + 1); }
extended BetaVariance(extended n) { return n / ((n + 1) * (n + 1) * (n + 2)); }
extended BetaThirdCentral(extended n) {
  return 2 * (n - 1) * n / ((n + 3) * (n + 1) * (n + 1) * (n + 1) * (n + 2));
}

// Each piece's mean, variance and third central moment on the data's scale,
// and the distance between the two pieces' means.
struct Mixture {
  extended massL, massR;
  extended meanL, meanR;  // as offsets from M: meanL <= 0 <= meanR
  extended varL, varR;
  extended thirdL, thirdR;
};

Mixture MixtureOf(const FittedDistribution& fit) {
  const Pieces p = PiecesOf(fit);
  Mixture x;
  x.massL = p.left.mass;
  x.massR = p.right.mass;
  const extended dl = p.left.reach, dr = p.right.reach;
  x.meanL = -dl * BetaMean(p.left.n);
  x.meanR = dr * BetaMean(p.right.n);
  x.varL = dl * dl * BetaVariance(p.left.n);
  x.varR = dr * dr * BetaVariance(p.right.n);
  x.thirdL = -dl * dl * dl * BetaThirdCentral(p.left.n);
  x.thirdR = dr * dr * dr * BetaThirdCentral(p.right.n);
  return x;
}

}  // namespace

extended MomentAboutM(const FittedDistribution& fit, int k) {
  if (k <= 0) return 1;
  const Pieces p = PiecesOf(fit);
  const extended left = p.left.mass > 0 ? p.left.mass * std::pow(-p.left.reach, k) * BetaMoment(p.left.n, k) : 0.0L;
  const extended right =
      p.right.mass > 0 ? p.right.mass * std::pow(p.right.reach, k) * BetaMoment(p.right.n, k) : 0.0L;
  return left + right;
}

extended RawMoment(const FittedDistribution& fit, int k) {
  if (k <= 0) return 1;
  // E[X^k] = sum_j C(k, j) M^(k - j) E[(X - M)^j]
  extended sum = 0;
  extended binomial = 1;
  for (int j = 0; j <= k; ++j) {
    if (j > 0) binomial = binomial * (k - j + 1) / j;
    sum += binomial * std::pow(fit.M, k - j) * MomentAboutM(fit, j);
  }
  return sum;
}

extended Mean(const FittedDistribution& fit) {
  const Mixture x = MixtureOf(fit);
  return fit.M + (x.massL * x.meanL + x.massR * x.meanR);
}

extended Variance(const FittedDistribution& fit) {
  // Within the pieces plus between them: PL*PR*(meanR - meanL)^2.
  const Mixture x = MixtureOf(fit);
  const extended between = x.meanR - x.meanL;
  return x.massL * x.varL + x.massR * x.varR + x.massL * x.massR * between * between;
}

extended StandardDeviation(const FittedDistribution& fit) { return std::sqrt(Variance(fit)); }

extended Skewness(const FittedDistribution& fit) {
  // E[(X - mu)^3] = sum_i P_i (third_i + 3 var_i e_i + e_i^3) with e_i the
  // piece's mean less the mean: e_L = -PR*D, e_R = PL*D.
  const Mixture x = MixtureOf(fit);
  const extended between = x.meanR - x.meanL;
  const extended eL = -x.massR * between;
  const extended eR = x.massL * between;
  const extended third = x.massL * (x.thirdL + 3 * x.varL * eL + eL * eL * eL) +
                         x.massR * (x.thirdR + 3 * x.varR * eR + eR * eR * eR);
  const extended variance = x.massL * x.varL + x.massR * x.varR + x.massL * x.massR * between * between;
  return third / (variance * std::sqrt(variance));
}

std::optional<extended> Mode(const FittedDistribution& fit) {
  const Pieces p = PiecesOf(fit);
  const bool hasLeft = fit.M > fit.A;
  const bool hasRight = fit.M < fit.B;
  const bool leftUnbounded = hasLeft && fit.N1 < 1;
  const bool rightUnbounded = hasRight && fit.N3 < 1;
  if (leftUnbounded && rightUnbounded) return std::nullopt;
  if (leftUnbounded) return fit.A;
  if (rightUnbounded) return fit.B;
  // Both pieces bounded: each is highest at M (power above 1) or flat (power 1).
  if (!hasRight) return fit.N1 > 1 ? std::optional<extended>(fit.M) : std::nullopt;
  if (!hasLeft) return fit.N3 > 1 ? std::optional<extended>(fit.M) : std::nullopt;
  const extended hl = p.left.heightAtM, hr = p.right.heightAtM;
  bool peaked;
  if (hl > hr) {
    peaked = fit.N1 > 1;
  } else if (hr > hl) {
    peaked = fit.N3 > 1;
  } else {
    peaked = fit.N1 > 1 && fit.N3 > 1;
  }
  return peaked ? std::optional<extended>(fit.M) : std::nullopt;
}

extended Median(const FittedDistribution& fit) { return Quantile(fit, 0.5L); }

extended Entropy(const FittedDistribution& fit) {
  // A piece with density c*t^(n - 1) and probability P adds P*((n - 1)/n - ln c).
  const Pieces p = PiecesOf(fit);
  const extended logWidth = std::log(fit.B - fit.A);
  extended h = 0;
  for (const Piece& piece : {p.left, p.right}) {
    if (!(piece.mass > 0)) continue;
    h += piece.mass * ((piece.n - 1) / piece.n - std::log(piece.heightAtM) + logWidth);
  }
  return h;
}

extended ProbabilityAtMost(const FittedDistribution& fit, extended x) { return LowerTail(fit, x); }

extended ProbabilityAbove(const FittedDistribution& fit, extended x) { return UpperTail(fit, x); }

std::vector<extended> DefaultSummaryProbabilities() {
  return {0.01L, 0.05L, 0.1L, 0.2L, 0.5L, 0.8L, 0.9L, 0.95L, 0.99L};
}

namespace {

// `value` with at most `digits` significant digits, "." as the decimal point
// whatever the locale, no exponent for the usual sizes.
std::string ShortDecimal(extended value, int digits) {
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits).ptr;
  return std::string(buf, end);
}

}  // namespace

std::string SummaryValueText(extended value) {
  if (value == 0) return "0";  // no "-0"
  return ShortDecimal(value, 10);
}

std::string PercentileLabel(extended p) {
  std::string label = ShortDecimal(p * 100, 12);
  label.insert(label.begin(), 'P');
  return label;
}

std::string ProbabilityText(extended p) { return ShortDecimal(p, 15); }

std::optional<std::vector<extended>> ParseProbabilityList(std::string_view text, std::string* bad) {
  std::vector<extended> out;
  if (bad) bad->clear();
  std::size_t i = 0;
  const auto separator = [](char c) { return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (i < text.size()) {
    while (i < text.size() && separator(text[i])) ++i;
    std::size_t j = i;
    while (j < text.size() && !separator(text[j])) ++j;
    if (j == i) break;
    const std::string_view entry = text.substr(i, j - i);
    bool ok = false;
    const extended p = ParseReal(entry, ok);
    if (!ok || !(p > 0 && p < 1)) {
      if (bad) *bad = std::string(entry);
      return std::nullopt;
    }
    out.push_back(p);
    i = j;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::string ProbabilityListText(std::span<const extended> probabilities) {
  std::string out;
  for (extended p : probabilities) {
    if (!out.empty()) out += ", ";
    out += ProbabilityText(p);
  }
  return out;
}

SummaryFigures Summarize(const FittedDistribution& fit, std::span<const extended> probabilities) {
  SummaryFigures s;
  s.Mean = Mean(fit);
  s.StandardDeviation = StandardDeviation(fit);
  s.Mode = Mode(fit);
  s.Median = Median(fit);
  s.Skewness = Skewness(fit);
  for (extended p : probabilities) s.Quantiles.push_back({p, Quantile(fit, p)});
  return s;
}

std::vector<SummaryRow> SummaryRows(const SummaryFigures& figures) {
  std::vector<SummaryRow> rows = {
      {"Mean", figures.Mean},
      {"Standard deviation", figures.StandardDeviation},
      {"Mode", figures.Mode},
      {"Median", figures.Median},
      {"Skewness", figures.Skewness},
  };
  for (const QuantileFigure& q : figures.Quantiles) rows.push_back({PercentileLabel(q.Probability), q.Value});
  return rows;
}

std::vector<SummaryRow> TailRows(const FittedDistribution& fit, extended x) {
  return {{"P(X <= x)", ProbabilityAtMost(fit, x)}, {"P(X > x)", ProbabilityAbove(fit, x)}};
}

}  // namespace ostrevy
