#pragma once
// ostrevy-fit --compare: all six model choices fitted to one sample, with
// goodness-of-fit statistics and, on request, bootstrap p-values.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>
#include <cstdint>

#include "command/FitSample.h"

namespace ostrevy {

struct CommandLine;

struct CompareArguments {
  bool Compare = false;              // --compare
  std::optional<int> Bootstrap;      // --bootstrap B
  std::uint64_t Seed = 0;            // --seed S (default 0)
};

// The options' lines of the help text.
extern const char* const kCompareHelp;

// With --compare on the command line, reads --bootstrap and --seed; without
// it, refuses --bootstrap (and leaves --seed to the intervals). Returns the
// text of a usage error.
std::optional<std::string> ReadCompareOptions(const CommandLine& line, CompareArguments& arguments);

// Prints the comparison of the sample in `store` (tab-separated with a
// header, or a JSON array) on `out`. Returns the exit status: 0 when at least
// one choice was fitted, 1 when every choice was refused or faulted.
int RunCompare(const CompareArguments& arguments, const FitStart& start, const SampleStore& store, bool json,
               std::ostream& out);

}  // namespace ostrevy
