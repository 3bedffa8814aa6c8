/*
 * Splits the command line into named options and FILE arguments by looking each name up in one
 * table. The table decides whether an argument consumes a value, so an option missing from it is
 * refused before any reader sees it. The parse checks form only; whether a value makes sense is
 * left to the code that later asks CommandLine for it by name.
 */
#include "cli/Options.h"

#include <algorithm>

namespace ostrevy {

// The table is built on the first call and shared afterwards, so the returned reference stays
// valid for the rest of the program.
const std::vector<OptionSpec>& OstrevyFitOptions() {
  static const std::vector<OptionSpec> kOptions = {
      // The estimate and its start.
      {"--support", true},
      {"--model", true},
      {"--a", true},
      {"--m", true},
      {"--b", true},
      {"--n", true},
      {"--start", true},
      {"--sort", false},
      {"--column", true},
      {"--delimiter", true},
      {"--json", false},
      {"--large", false},
      // After the estimate: intervals, summary, report.
      {"--intervals", true},
      {"--level", true},
      {"--seed", true},
      {"--nonparametric", false},
      {"--summary", false},
      {"--quantiles", true},
      {"--report", true},
      // The comparison.
      {"--compare", false},
      {"--bootstrap", true},
      // Several files.
      {"--format", true},
      {"--jobs", true},
      {"--files-from", true},
      {"--help", false},
      {"--version", false},
  };
  return kOptions;
}

// A flag that was given yields an empty string, not nullopt, so nullopt means the option was
// absent.
std::optional<std::string> CommandLine::Value(std::string_view name) const {
  const auto it = Given.find(name);
  if (it == Given.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> ParseCommandLine(int argc, const char* const* argv, CommandLine& line) {
  const std::vector<OptionSpec>& options = OstrevyFitOptions();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The length test makes a bare "--" a FILE like "-". A single dash with other letters, such as
    // "-x", is a FILE as well.
    const bool option = arg == "-h" || (arg.size() > 2 && arg.compare(0, 2, "--") == 0);
    if (!option) {
      line.Files.push_back(arg);
      continue;
    }
    std::string name = arg == "-h" ? "--help" : arg;
    std::optional<std::string> value;
    // Only the first equals sign separates, so "--column=x=y" gives the name --column and the
    // value "x=y".
    if (const auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    const auto spec = std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) { return name == o.Name; });
    if (spec == options.end()) return "unknown option " + name;
    if (!spec->TakesValue) {
      if (value) return "option " + name + " takes no value";
      line.Given[name] = "";
      // Whatever follows is not looked at, so "--help --nonsense" succeeds, while "--nonsense
      // --help" has already failed.
      if (name == "--help" || name == "--version") return std::nullopt;
      continue;
    }
    if (!value) {
      if (i + 1 >= argc) return "option " + name + " needs a value";
      // The next argument is taken as it stands, even when it begins with a dash, which lets "--a
      // -1" pass a negative number.
      value = argv[++i];
    }
    line.Given[name] = *value;
  }
  return std::nullopt;
}

}  // namespace ostrevy
