/*
 * Reads the summary options and prints the figures of a fitted distribution as text lines or as
 * one JSON member. The two printers take the same SummaryFigures but differ in precision and in
 * how they show a missing mode: an empty value in the text, null in the JSON.
 */
#include "cli/SummaryOutput.h"

#include "cli/JsonText.h"
#include "cli/Options.h"

namespace ostrevy {

const char* const kSummaryHelp =
    "  --summary                  after the fields, the fitted distribution's\n"
    "                             Mean, Standard deviation, Mode, Median, Skewness\n"
    "                             and percentiles, one label<TAB>value a line\n"
    "  --quantiles LIST           the percentiles' probabilities, e.g. 0.1,0.5,0.9\n"
    "                             (default 0.01,0.05,0.1,0.2,0.5,0.8,0.9,0.95,0.99);\n"
    "                             implies --summary\n";

std::optional<std::string> ReadSummaryOptions(const CommandLine& line, SummaryRequest& request) {
  request.Requested = line.Has("--summary");
  const std::optional<std::string> value = line.Value("--quantiles");
  if (!value) return std::nullopt;
  std::string bad;
  // On failure `bad` may hold the entry that was refused; the message names it only when it does.
  const auto list = ParseProbabilityList(*value, &bad);
  if (!list) {
    std::string error("--quantiles takes probabilities between 0 and 1 separated by commas");
    if (!bad.empty()) error += ", not " + bad;
    return error;
  }
  // Reached only with a valid list, which replaces the default probabilities; with --summary alone
  // the defaults of SummaryRequest stay.
  request.Requested = true;
  request.Probabilities = *list;
  return std::nullopt;
}

void PrintSummaryLines(const SummaryFigures& figures, std::ostream& out) {
  for (const SummaryRow& row : SummaryRows(figures)) {
    // A row without a value still gets its label and tab, so the lines keep their places for a
    // reader that counts them.
    out << row.Label << '\t' << (row.Value ? SummaryValueText(*row.Value) : std::string()) << '\n';
  }
}

// Returns the member without a trailing comma or line break; Run places the separators between
// this and its neighbours.
std::string SummaryJsonMember(const SummaryFigures& figures) {
  std::string member = "  \"summary\": {";
  member += "\"mean\": " + JsonNumber(figures.Mean);
  member += ", \"sd\": " + JsonNumber(figures.StandardDeviation);
  member += ", \"mode\": ";
  member += figures.Mode ? JsonNumber(*figures.Mode) : std::string("null");
  member += ", \"median\": " + JsonNumber(figures.Median);
  member += ", \"skewness\": " + JsonNumber(figures.Skewness);
  member += ", \"quantiles\": {";
  bool first = true;
  for (const QuantileFigure& q : figures.Quantiles) {
    if (!first) member += ", ";
    // JSON keys must be strings, so the probability is written as text and quoted, while its value
    // stays a number.
    member += JsonString(ProbabilityText(q.Probability)) + ": " + JsonNumber(q.Value);
    first = false;
  }
  member += "}}";
  return member;
}

}  // namespace ostrevy
