/*
 * Reads the options of a model comparison, runs it and prints one row per model choice. The
 * options are checked first and fill the arguments that the run relies on without checking them
 * again. The run compares the models on its own copy of the sample, adds bootstrap p-values to the
 * rows if asked, and then prints. Both printers take the same column list, so the table and the
 * JSON show the same values in the same order.
 */
#include "cli/CompareCommand.h"

#include <algorithm>
#include <charconv>
#include <ostream>
#include <span>
#include <vector>

#include "analysis/Comparison.h"
#include "cli/JsonText.h"
#include "cli/Options.h"
#include "command/Vocabulary.h"

namespace ostrevy {

namespace {

// Accepts the text only if the number uses all of it: "12x" parses as 12 but stops at the x, so it
// gives nothing. Leading blanks, a plus sign and values too large for T fail as well, as does a
// minus sign when T is unsigned.
template <typename T>
std::optional<T> ParseCount(const std::string& text) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

using Column = ComparisonColumn;

// The p-value columns come last, and only with a bootstrap, so the columns before them keep their
// places either way.
std::vector<Column> Columns(bool bootstrap) {
  const auto values = ComparisonValueColumns();
  std::vector<Column> columns(values.begin(), values.end());
  if (bootstrap) columns.insert(columns.end(), ComparisonPValueColumns().begin(), ComparisonPValueColumns().end());
  return columns;
}

// A message on one line of a tab-separated table.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

void PrintTable(const Comparison& comparison, const std::vector<Column>& columns, std::ostream& out) {
  out << "model\tk";
  for (const Column& c : columns) out << '\t' << c.Name;
  out << "\tstatus\tmessage\n";
  for (const ComparisonRow& row : comparison.Rows) {
    out << ModelChoiceName(row.Choice) << '\t' << row.K;
    // The tab is written even when the row has no value, so an empty cell keeps later cells under
    // their headings.
    for (const Column& c : columns) {
      out << '\t';
      if (const auto v = c.Value(row)) out << FullPrecision(*v);
    }
    out << '\t' << row.StatusName() << '\t' << OneLine(row.Message()) << '\n';
  }
}

void PrintJson(const Comparison& comparison, const std::vector<Column>& columns, std::ostream& out) {
  out << "[";
  bool firstRow = true;
  for (const ComparisonRow& row : comparison.Rows) {
    out << (firstRow ? "\n" : ",\n") << "  {\"model\": " << JsonString(ModelChoiceName(row.Choice))
        << ", \"k\": " << row.K;
    for (const Column& c : columns) {
      const auto v = c.Value(row);
      out << ", " << JsonString(c.Name) << ": " << (v ? JsonNumber(*v) : "null");
    }
    // These two members appear only in rows that have p-values, whereas a missing column value is
    // written as null.
    if (row.PValues) out << ", \"replicates\": " << row.PValues->Replicates << ", \"failed\": " << row.PValues->Failed;
    out << ", \"status\": " << JsonString(row.StatusName())
        << ", \"message\": " << JsonString(row.Message()) << "}";
    firstRow = false;
  }
  // With no rows the flag is still set and the output is "[]" on one line.
  out << (firstRow ? "]\n" : "\n]\n");
}

}  // namespace

const char* const kCompareHelp =
    "\n"
    "Comparison: --compare fits all six model choices (four with a and b fixed,\n"
    "two with them estimated) from the same starting solution and prints one row\n"
    "per choice, ranked by AIC: model, k, the estimates, loglik, AIC, AICc, BIC,\n"
    "the KS, CvM and AD statistics, status and message (--json: a JSON array).\n"
    "  --bootstrap B              adds parametric-bootstrap p-values p_KS, p_CvM,\n"
    "                             p_AD from B replicates refitted with each model\n"
    "  --seed S                   the replicates' seed, 0 to 2^64 - 1 (default 0)\n"
    "Exit status of a comparison: 0 at least one choice fitted, 1 none did,\n"
    "2 data file unreadable, 64 bad usage.\n";

std::optional<std::string> ReadCompareOptions(const CommandLine& line, CompareArguments& arguments) {
  arguments.Compare = line.Has("--compare");
  if (!arguments.Compare) {
    if (line.Has("--bootstrap")) return "--bootstrap goes with --compare";
    return std::nullopt;
  }
  const std::optional<std::string> bootstrap = line.Value("--bootstrap");
  const std::optional<std::string> seed = line.Value("--seed");
  if (bootstrap) {
    const auto count = ParseCount<int>(*bootstrap);
    // Zero parses but is refused here; a number too large for int has no value and gets the same
    // message.
    if (!count || *count < 1 || *count > kMaxComparisonReplicates) {
      return "--bootstrap takes a count of replicates from 1 to " + std::to_string(kMaxComparisonReplicates) + ", not " +
             *bootstrap;
    }
    arguments.Bootstrap = *count;
  }
  if (seed) {
    const auto value = ParseCount<std::uint64_t>(*seed);
    if (!value) return SeedUsageMessage("--seed", *seed);
    arguments.Seed = *value;
  }
  return std::nullopt;
}

int RunCompare(const CompareArguments& arguments, const FitStart& start, const SampleStore& store, bool json,
               std::ostream& out) {
  FitWorkspace workspace;
  // The store already holds what the reader allowed (--large included).
  LoadSample(workspace.Store, store.Values(), kMaxLargeSampleSize);
  std::optional<Comparison> comparison = CompareModels(start, workspace);
  if (arguments.Bootstrap) {
    BootstrapRequest request;
    request.Replicates = *arguments.Bootstrap;
    request.Seed = arguments.Seed;
    // Must come before printing, since the p-value columns read what this adds to the rows.
    AddBootstrapPValues(*comparison, request);
  }
  const std::vector<Column> columns = Columns(arguments.Bootstrap.has_value());
  if (json) {
    PrintJson(*comparison, columns, out);
  } else {
    PrintTable(*comparison, columns, out);
  }
  return comparison->Best() ? 0 : 1;
}

}  // namespace ostrevy
