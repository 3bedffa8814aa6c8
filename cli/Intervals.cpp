/*
 * Turns the bootstrap options into a request, runs the replicates for the estimate just made and
 * writes the result either as text lines or as one JSON member. ReadIntervalOptions fills an
 * IntervalRequest and sets its Requested flag only once every option has passed; RunIntervals does
 * nothing without that flag. The two printers work from the returned BootstrapResult alone, so
 * they can run at any time after it. What went wrong among the replicates goes to a separate
 * message stream, which keeps the printed lines and the JSON parseable.
 */
#include "cli/Intervals.h"

#include <charconv>
#include <locale>
#include <map>
#include <sstream>

#include "analysis/Notices.h"
#include "cli/JsonText.h"
#include "cli/Options.h"
#include "command/Vocabulary.h"
#include "text/NumberText.h"

namespace ostrevy {

const char* const kIntervalHelp =
    "  --intervals B              after the fields, bootstrap intervals from B\n"
    "                             replicates, one line per estimated quantity:\n"
    "                             label<TAB>low<TAB>high (percentile interval)\n"
    "  --level L                  the intervals' level, 0 < L < 1 (default 0.95)\n"
    "  --seed S                   the random seed, 0 to 2^64 - 1 (default 0)\n"
    "  --nonparametric            resample the data instead of drawing from the fit\n";

namespace {

// A missing interval is a bare null, while an interval with an infinite or NaN end stays a
// two-element array with null in that place, because JsonNumber maps each end by itself.
std::string JsonPair(const std::optional<Interval>& interval) {
  if (!interval) return "null";
  std::string pair = "[";
  pair += JsonNumber(interval->Low);
  pair += ", ";
  pair += JsonNumber(interval->High);
  return pair += "]";
}

// A text and a value, appended rather than added (GCC 12 warns falsely
// about overlapping copies for a literal + std::string here).
std::string Joined(const char* text, const std::string& value) {
  std::string joined(text);
  joined += value;
  return joined;
}

// Succeeds only when from_chars consumed the whole text, so "200x" is refused because the parse
// stops before the end. Leading blanks and a plus sign are refused too, a minus sign is taken only
// for signed types, and a number too large for Integer comes back as an error code rather than
// wrapped.
template <typename Integer>
bool ParseInteger(const std::string& text, Integer& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// The sentences on the intervals as a whole, as a line `"notes": [...],`
// when there are any: the share of replicates refused or faulted (above
// 5 %), the estimated bounds' intervals being approximate.
std::string NotesJson(const BootstrapResult& result) {
  std::vector<std::string> notes;
  if (std::string warning = FailedReplicatesWarning(result); !warning.empty()) notes.push_back(std::move(warning));
  if (std::string note = SupportBoundIntervalNote(result.Choice); !note.empty()) notes.push_back(std::move(note));
  if (notes.empty()) return {};
  std::string json = "    \"notes\": [";
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (i > 0) json += ", ";
    json += JsonString(notes[i]);
  }
  // The comma and line break belong to this piece because IntervalsJsonMember puts the
  // "parameters" member straight after it; with no notes the empty string leaves nothing to
  // separate.
  return json + "],\n";
}

}  // namespace

// Collects the options that take values first, then checks them, so that an option which depends
// on --intervals is refused whatever the order on the command line. On an error the request may
// already hold some of the values, but Requested is still false.
std::optional<std::string> ReadIntervalOptions(const CommandLine& line, bool compare, IntervalRequest& request) {
  std::map<std::string, std::string> given;
  for (const char* name : {"--intervals", "--level", "--seed"}) {
    // Leaving the seed out of the map keeps "--compare --seed 7" from being refused below for want
    // of --intervals.
    if (compare && std::string(name) == "--seed") continue;  // the comparison's
    if (const auto value = line.Value(name)) given[name] = *value;
  }
  const bool nonparametric = line.Has("--nonparametric");

  const auto intervals = given.find("--intervals");
  if (intervals == given.end()) {
    if (nonparametric || given.count("--level") || given.count("--seed")) {
      return "--level, --seed and --nonparametric need --intervals";
    }
    return std::nullopt;
  }
  BootstrapOptions& options = request.Options;
  // The parse comes first in the condition, so the range tests look at Replicates only when a
  // whole number was read.
  if (!ParseInteger(intervals->second, options.Replicates) || options.Replicates < 1 ||
      options.Replicates > kMaxIntervalReplicates) {
    return Joined("--intervals takes a count of replicates from 1 to ", std::to_string(kMaxIntervalReplicates)) +
           ", not " + intervals->second;
  }
  if (const auto level = given.find("--level"); level != given.end()) {
    bool ok = false;
    options.Level = ParseReal(level->second, ok);
    // Asking whether the level lies inside the range, and negating that, also refuses a NaN, which
    // would pass a test written as Level <= 0 or Level >= 1.
    if (!ok || !(options.Level > 0 && options.Level < 1)) {
      return Joined("--level takes a number between 0 and 1, not ", level->second);
    }
  }
  if (const auto seed = given.find("--seed"); seed != given.end()) {
    if (!ParseInteger(seed->second, options.Seed)) return SeedUsageMessage("--seed", seed->second);
  }
  options.Kind = nonparametric ? BootstrapKind::Nonparametric : BootstrapKind::Parametric;
  // Set last, so a request marked as wanted has had its count, level and seed checked.
  request.Requested = true;
  return std::nullopt;
}

std::optional<BootstrapResult> RunIntervals(const IntervalRequest& request, const EstimateInput& input,
                                            const SampleStore& store, std::ostream& messages) {
  if (!request.Requested) return std::nullopt;
  // The replicates get the same start texts as the estimate, including any that were filled in
  // from the data beforehand.
  const FitStart start{input.TextA, input.TextM, input.TextB, input.TextN};
  const std::span<const extended> sample = store.Values();
  BootstrapResult result = RunBootstrap(input.Model, start, sample, request.Options, ReplicateControl{});
  const int total = request.Options.Replicates;
  // The counts below are given against the number of replicates asked for, not the number done,
  // and only the first reason is quoted, so a long run adds a few lines at most.
  if (result.Refused > 0) {
    messages << "Bootstrap: " << result.Refused << " of " << total << " replicates refused (first: "
             << result.FirstRefusal << ")\n";
  }
  if (result.Faulted > 0) {
    messages << "Bootstrap: " << result.Faulted << " of " << total << " replicates faulted (first: "
             << result.FirstFault << ")\n";
  }
  if (result.NotConverged > 0) {
    messages << "Bootstrap: " << result.NotConverged << " of " << total
             << " replicates stopped at the iteration cap without converging\n";
  }
  if (const std::string warning = FailedReplicatesWarning(result); !warning.empty()) {
    messages << "Bootstrap: " << warning << '\n';
  }
  if (const std::string note = SupportBoundIntervalNote(input.Model); !note.empty()) {
    messages << "Bootstrap: " << note << '\n';
  }
  // These are counted against JackknifeFits, not the replicates, since the jackknife makes its own
  // series of fits.
  if (result.JackknifeFailed > 0) {
    messages << "Bootstrap: " << result.JackknifeFailed << " of " << result.JackknifeFits
             << " jackknife fits refused or faulted; no BCa intervals\n";
  }
  return result;
}

void PrintIntervalLines(const BootstrapResult& result, std::ostream& out) {
  for (const ParameterInterval& p : result.Parameters) {
    out << ResultLabel(p.Field) << '\t';
    // Without an interval the else branch writes the second tab only, giving label, empty, empty.
    // Low and high therefore keep their columns and a note still lands in the fourth.
    if (p.Percentile) out << FormatFixed(p.Percentile->Low, 10, 8) << '\t' << FormatFixed(p.Percentile->High, 10, 8);
    else out << '\t';
    // Why the interval may mislead (many replicates refused or faulted, the
    // estimate outside it), as a fourth column only when there is a reason.
    if (const std::string note = p.Note(); !note.empty()) out << '\t' << note;
    out << '\n';
  }
}

// Builds the member by hand, without a line break or comma at its end, so the caller can join it
// to other members. The seed is written as an integer and the level and estimates through
// JsonNumber.
std::string IntervalsJsonMember(const BootstrapResult& result) {
  const BootstrapOptions& o = result.Options;
  std::ostringstream s;
  s.imbue(std::locale::classic());  // counts without a locale's grouping
  s << "  \"intervals\": {\"replicates\": " << o.Replicates << ", \"level\": " << JsonNumber(o.Level)
    << ", \"kind\": \"" << (o.Kind == BootstrapKind::Parametric ? "parametric" : "nonparametric")
    << "\", \"seed\": " << o.Seed << ",\n"
    << "    \"done\": " << result.Done << ", \"refused\": " << result.Refused << ", \"faulted\": " << result.Faulted
    << ", \"not_converged\": " << result.NotConverged << ", \"jackknife_fits\": " << result.JackknifeFits
    << ", \"jackknife_failed\": " << result.JackknifeFailed << ",\n"
    << NotesJson(result)
    << "    \"parameters\": {";
  // Tells the first entry from the later ones: it starts with a line break only, the others with a
  // comma before it.
  bool first = true;
  for (const ParameterInterval& p : result.Parameters) {
    s << (first ? "\n" : ",\n") << "      \"" << ResultLabel(p.Field) << "\": {\"estimate\": " << JsonNumber(p.Estimate)
      << ", \"std_error\": " << (p.StdError ? JsonNumber(*p.StdError) : "null")
      << ", \"percentile\": " << JsonPair(p.Percentile) << ", \"bca\": " << JsonPair(p.BCa)
      << ", \"note\": " << (p.Notes.empty() ? std::string("null") : JsonString(p.Note())) << "}";
    first = false;
  }
  // Two braces close "parameters" and "intervals". With no parameters they follow the opening
  // brace directly, as {}}, otherwise they go on a line of their own.
  s << (first ? "}}" : "\n    }}");
  return s.str();
}

}  // namespace ostrevy
