#pragma once
// ostrevy-fit's options in one table, parsed once: each option's name and
// whether it takes a value. The parts of the program (the single fit, the
// batch, the comparison, the intervals, the summary, the report) read what
// they need from the parsed command line and check it.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrevy {

struct OptionSpec {
  const char* Name;
  bool TakesValue;
};

// Every option ostrevy-fit knows, in the order of its help text.
const std::vector<OptionSpec>& OstrevyFitOptions();

// The command line: the options given (a flag with an empty value; a repeated
// option keeps its last value) and the FILE arguments in order.
struct CommandLine {
  std::map<std::string, std::string, std::less<>> Given;
  std::vector<std::string> Files;

  bool Has(std::string_view name) const { return Given.find(name) != Given.end(); }
  std::optional<std::string> Value(std::string_view name) const;
};

// Parses the arguments after the program's name against the table. An
// option is --name VALUE or --name=VALUE; -h is --help; any other argument
// (and "-", standard input) is a FILE. --help and --version end the parse
// there. Returns the text of a usage error: an unknown option, a value
// missing or given to a flag.
std::optional<std::string> ParseCommandLine(int argc, const char* const* argv, CommandLine& line);

}  // namespace ostrevy
