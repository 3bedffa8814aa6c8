#pragma once
// ostrevy-fit --report FILE.html|FILE.pdf: the fit view's report written
// without a display (Qt Gui on its offscreen platform), after the estimate.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/Bootstrap.h"
#include "analysis/Notices.h"
#include "command/EstimateCommand.h"
#include "sample/SampleStore.h"

namespace ostrevy {

struct CommandLine;

// The option's line of the help text.
extern const char* const kReportHelp;

// Reads --report FILE; `file` is empty when not given. Returns the text of a
// usage error (a FILE that is not .html, .htm or .pdf among them).
std::optional<std::string> ReadReportOption(const CommandLine& line, std::string& file);

struct CliReport {
  std::string File;      // where to write
  std::string DataFile;  // the data file as given ("-": standard input)
  EstimateInput Input;
  std::array<std::string, kResultFieldCount> FieldTexts{};
  FittedDistribution Fit;
  const FitNotices* Notices = nullptr;
  std::vector<extended> Probabilities;
  const BootstrapResult* Bootstrap = nullptr;
};

// Compares the six model choices on the sample, then writes the report.
// False, with the reason on `err`, when it could not be written.
bool WriteCliReport(const CliReport& report, const SampleStore& store, std::ostream& err);

}  // namespace ostrevy
