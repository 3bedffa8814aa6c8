#pragma once
// ostrevy-fit's bootstrap intervals: --intervals B [--level L] [--seed S]
// [--nonparametric], run after the estimate, printed after its fields.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/Bootstrap.h"
#include "command/EstimateCommand.h"
#include "sample/SampleStore.h"

namespace ostrevy {

struct CommandLine;

struct IntervalRequest {
  bool Requested = false;
  BootstrapOptions Options;
};

// The options' lines of the help text.
extern const char* const kIntervalHelp;

// Reads --intervals, --level, --nonparametric and, unless the seed is the
// comparison's, --seed. Returns the text of a usage error.
std::optional<std::string> ReadIntervalOptions(const CommandLine& line, bool compare, IntervalRequest& request);

// Runs the bootstrap of the estimate just made when intervals were asked for
// (nothing otherwise), on all cores. Refused, faulted and unconverged
// replicates are reported on `messages`, one line each.
std::optional<BootstrapResult> RunIntervals(const IntervalRequest& request, const EstimateInput& input,
                                            const SampleStore& store, std::ostream& messages);

// One line per estimated quantity, label<TAB>low<TAB>high, low and high the
// percentile interval as the window's fields show numbers (both empty when
// no replicate was fitted), then <TAB>note when the interval needs one (more
// than 5 % of the replicates refused or faulted, the estimate outside it).
void PrintIntervalLines(const BootstrapResult& result, std::ostream& out);

// The "intervals" member of the JSON object, as `"intervals": {...}`,
// indented to sit at the object's top level.
std::string IntervalsJsonMember(const BootstrapResult& result);

}  // namespace ostrevy
