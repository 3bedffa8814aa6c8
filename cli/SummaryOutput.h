#pragma once
// ostrevy-fit's summary of the fitted distribution: --summary [--quantiles
// LIST], printed after the eight fields (and given as "summary" in --json).

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/Summary.h"
#include "text/Extended.h"

namespace ostrevy {

struct CommandLine;

struct SummaryRequest {
  bool Requested = false;
  std::vector<extended> Probabilities = DefaultSummaryProbabilities();
};

// The options' lines of the help text.
extern const char* const kSummaryHelp;

// Reads --summary and --quantiles LIST; --quantiles asks for the summary too.
// Returns the text of a usage error.
std::optional<std::string> ReadSummaryOptions(const CommandLine& line, SummaryRequest& request);

// label<TAB>value lines: Mean, Standard deviation, Mode, Median, Skewness,
// then one P10-style line per probability, the values with 10 significant
// digits (SummaryValueText; a missing mode leaves the value empty).
void PrintSummaryLines(const SummaryFigures& figures, std::ostream& out);

// The "summary" member of the JSON object, as `"summary": {...}`, values at
// full precision (null for a missing mode), indented for the top level.
std::string SummaryJsonMember(const SummaryFigures& figures);

}  // namespace ostrevy
