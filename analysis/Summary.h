#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/FittedDistribution.h"
#include "text/Extended.h"

namespace ostrevy {

// The quantities analysts quote of a fitted distribution, in closed form.
//
// Each model is a mixture of two pieces that meet at M: with probability
// PL = w*alpha*m/n1 the value is M - (M - A)*Y1, with PR = w*(1 - m)/n3 it is
// M + (B - M)*Y3, where Yn has the density n*(1 - y)^(n - 1) on [0, 1] (a
// Beta(1, n) variable). Its moments are E[Yn^k] = k!/((n + 1)...(n + k)),
// so every moment is a sum of two such beta terms. An empty piece (M = A or
// M = B) has probability 0 and adds nothing.

// E[X^k] for k >= 0, expanded from the moments about M.
extended RawMoment(const FittedDistribution& fit, int k);

// E[(X - M)^k] for k >= 0: the two pieces' beta terms.
extended MomentAboutM(const FittedDistribution& fit, int k);

// Mean, variance and skewness. The variance and the third central moment
// are formed as a mixture's (within each piece plus between the pieces), with
// only positive terms in the variance, so no digits cancel.
extended Mean(const FittedDistribution& fit);
extended Variance(const FittedDistribution& fit);
extended StandardDeviation(const FittedDistribution& fit);
extended Skewness(const FittedDistribution& fit);

// The point of highest density. Absent when there is no single one: a density
// unbounded at both bounds (both powers below 1), or highest along a whole
// piece (a power of exactly 1 on the higher side, the uniform among them).
// A power below 1 on one side only puts the mode on that side's bound.
std::optional<extended> Mode(const FittedDistribution& fit);

extended Median(const FittedDistribution& fit);

// The differential entropy -E[ln f(X)] in nats, on the data's scale.
extended Entropy(const FittedDistribution& fit);

// P(X <= x) and P(X > x), each formed directly so that a small tail keeps
// its digits (the upper one is not 1 minus the lower one).
extended ProbabilityAtMost(const FittedDistribution& fit, extended x);
extended ProbabilityAbove(const FittedDistribution& fit, extended x);

// The percentiles a summary lists unless told otherwise:
// P1, P5, P10, P20, P50, P80, P90, P95, P99.
std::vector<extended> DefaultSummaryProbabilities();

// A probability's name as a percentile: 0.1 -> "P10", 0.025 -> "P2.5".
std::string PercentileLabel(extended p);
// A probability as a short text: "0.1", "0.025" (the keys of a JSON summary).
std::string ProbabilityText(extended p);

// Parses a list of probabilities separated by commas, blanks or semicolons,
// each strictly between 0 and 1 ("0.1,0.5,0.9"). Absent when the list is
// empty or an entry is not such a number; `bad` then holds the entry at fault
// (empty for an empty list).
std::optional<std::vector<extended>> ParseProbabilityList(std::string_view text, std::string* bad = nullptr);
// The list written back as ParseProbabilityList reads it: "0.1, 0.5, 0.9".
std::string ProbabilityListText(std::span<const extended> probabilities);

struct QuantileFigure {
  extended Probability = 0;
  extended Value = 0;
};

// A figure as the summary shows it: 10 significant digits, "." as the decimal
// point whatever the locale, an exponent only for very small or large values.
std::string SummaryValueText(extended value);

// The figures of a summary table, in its order.
struct SummaryFigures {
  extended Mean = 0;
  extended StandardDeviation = 0;
  std::optional<extended> Mode;
  extended Median = 0;
  extended Skewness = 0;
  std::vector<QuantileFigure> Quantiles;
};

SummaryFigures Summarize(const FittedDistribution& fit, std::span<const extended> probabilities);

// The figures as label/value pairs in the table's order: "Mean",
// "Standard deviation", "Mode", "Median", "Skewness", then one "P10" per
// probability. A missing mode gives an absent value.
struct SummaryRow {
  std::string Label;
  std::optional<extended> Value;
};
std::vector<SummaryRow> SummaryRows(const SummaryFigures& figures);

// The two tail rows at x: "P(X <= x)" and "P(X > x)".
std::vector<SummaryRow> TailRows(const FittedDistribution& fit, extended x);

}  // namespace ostrevy
