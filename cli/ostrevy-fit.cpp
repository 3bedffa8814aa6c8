// ostrevy-fit: the window's Estimate command on the command line. Reads an
// ordered data file, runs the selected estimator with the window's rules and
// prints the eight result fields as the window would show them.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "cli/BatchFit.h"
#include "cli/BestFitOutput.h"
#include "cli/CompareCommand.h"
#include "cli/Intervals.h"
#include "cli/JsonText.h"
#include "cli/Options.h"
#include "cli/ReportOutput.h"
#include "cli/StandardStreams.h"
#include "cli/SummaryOutput.h"
#include "command/EstimateCommand.h"
#include "command/FitSample.h"
#include "command/Vocabulary.h"
#include "engine/Dist_Unit.h"
#include "engine/Engine.h"
#include "engine/Faults.h"
#include "analysis/StartValues.h"
#include "sample/DelimitedText.h"
#include "sample/SampleOrigin.h"
#include "sample/SampleStore.h"

namespace {

using namespace ostrevy;

// Run returns these for a single fit and for bad usage; a batch or a comparison ends with the
// status of RunBatch or RunCompare instead. The status for failed output, kExitOutputFailed, is
// declared with the stream helpers because main needs it too.
constexpr int kExitSuccess = 0;
constexpr int kExitRefused = 1;
constexpr int kExitDataFile = 2;
constexpr int kExitFault = 3;
constexpr int kExitUsage = 64;

// One line, so that scripts and readers find the whole syntax together.
constexpr const char* kUsage =
    "Usage: ostrevy-fit [--support fixed|estimate] [--model triangular|tsp|gtsp|utsp] "
    "[--a TEXT] [--m TEXT] [--b TEXT] [--n TEXT] [--json] "
    "[--intervals B [--level 0.95] [--seed S] [--nonparametric]] FILE\n"
    "       ostrevy-fit [OPTIONS] [--format tsv|csv|jsonl] [--jobs N] [--files-from LIST] [FILE...]\n"
    "       ostrevy-fit [OPTIONS] --compare [--bootstrap B] [--seed S] [--json] FILE\n"
    "       ostrevy-fit [OPTIONS] --summary [--quantiles LIST] FILE\n"
    "       ostrevy-fit [OPTIONS] [--start data] [--sort] [--column N|NAME [--delimiter D]] FILE\n"
    "       ostrevy-fit [OPTIONS] --report FILE.html|FILE.pdf FILE\n"
    "       ostrevy-fit [OPTIONS] --large FILE\n"
    "       ostrevy-fit --version\n";

// Stands between kUsage and the option lines that the intervals, summary, report and comparison
// supply, so it ends with a complete line and leaves the closing text to kHelpEnd.
constexpr const char* kHelp =
    "\n"
    "Fits a two-sided power family distribution to the ordered data file FILE by\n"
    "maximum likelihood, exactly as the window's Estimate command does, and prints\n"
    "the eight result fields, one a line, as label<TAB>text.\n"
    "\n"
    "  --support fixed|estimate   bounds a and b fixed (default) or estimated\n"
    "  --model MODEL              triangular (default), tsp, gtsp or utsp;\n"
    "                             with --support estimate only triangular and tsp\n"
    "  --a TEXT, --m TEXT, --b TEXT, --n TEXT\n"
    "                             the starting solution as typed into the window\n"
    "                             (defaults 0, 0.5, 1, 2); n is not read for the\n"
    "                             triangular model\n"
    "  --start data               take whatever of --a, --m, --b, --n is not given\n"
    "                             from the data (bounds just outside the sample,\n"
    "                             m at its mode, n = 2)\n"
    "  --sort                     read values in any order and sort them\n"
    "  --column N|NAME            read one column of delimited text (by number\n"
    "                             from 1 or by its header's name); a header line\n"
    "                             is allowed\n"
    "  --delimiter D              the column's delimiter: , ; tab or space\n"
    "                             (default: guessed from the first line)\n"
    "  --json                     print one JSON object with the eight texts and\n"
    "                             the unrounded values instead\n"
    "  --large                    read a data file of more than 10000 values (up\n"
    "                             to 50000000 values and 2 GiB; one FILE)\n";

// After the interval options' lines.
constexpr const char* kHelpEnd =
    "  --help                     print this text\n"
    "\n"
    "Several files: with more than one FILE, with --files-from or with --format,\n"
    "every file is fitted with the same options and one row is printed per file,\n"
    "in input order: the file, the eight values at full precision, the status\n"
    "(ok, refused, unreadable, fault) and the message.\n"
    "  --format tsv|csv|jsonl     the rows' format (default tsv, with a header)\n"
    "  --jobs N                   files fitted at once (default and most: the\n"
    "                             number of cores)\n"
    "  --files-from LIST          also fit the files LIST names, one path a line;\n"
    "                             - reads the list from standard input\n"
    "Exit status of several files: 0 every file fitted, 1 at least one did not,\n"
    "2 the list could not be read, 64 bad usage, 74 a row could not be written\n"
    "(the batch stops there).\n"
    "\n"
    "FILE is read as \"Read Ordered Data File\" reads it; - reads standard input.\n"
    "Beside the estimate, a fit better than the search's answer, or the best\n"
    "regular fit where the estimate is degenerate (n < 1, a likelihood with no\n"
    "finite maximum), is named on standard error after the plain words on the\n"
    "estimate; --json adds them as \"notices\" (kind and text) and \"best_fit\".\n"
    "Messages go to standard error. Exit status: 0 success, 1 input refused,\n"
    "2 data file unreadable, 3 arithmetic fault (fields written before it are\n"
    "still printed), 64 bad usage, 74 standard output could not be written.\n";

// What the single fit and the batch need from the command line. ReadOptions fills it except for
// help and version, which Run sets itself. `file` is set only outside batch mode; a batch works
// from `files`.
struct Options {
  EstimateInput input;
  std::string file;
  std::vector<std::string> files;  // every FILE argument, in order
  BatchArguments batch;            // --format, --jobs, --files-from
  bool json = false;
  bool large = false;  // --large: more than 10000 values
  bool help = false;
  bool version = false;
  // --start data: the start parameters not given come from the data.
  bool startFromData = false;
  // Also records --start, --column and --delimiter. Presence is kept apart from the text, so an
  // option typed with its default value, or with an empty one, still counts as given.
  std::set<std::string> given;  // the start parameters given (--a, ...)
  SampleRequest sample;          // --sort, --column, --delimiter
};

// Reads the single fit's and the batch's options from the command line;
// returns an error text for bad usage.
std::optional<std::string> ReadOptions(const CommandLine& line, Options& options) {
  // The start stays text here, as typed, and is not parsed; a malformed number is therefore not
  // among the usage errors this function reports.
  options.input.TextA = line.Value("--a").value_or("0");
  options.input.TextM = line.Value("--m").value_or("0.5");
  options.input.TextB = line.Value("--b").value_or("1");
  options.input.TextN = line.Value("--n").value_or("2");
  for (const char* name : {"--a", "--m", "--b", "--n", "--start", "--column", "--delimiter"}) {
    if (line.Has(name)) options.given.insert(name);
  }
  const std::string support = line.Value("--support").value_or("fixed");
  const std::string model = line.Value("--model").value_or("triangular");
  const std::string start = line.Value("--start").value_or("");
  const std::string column = line.Value("--column").value_or("");
  const std::string delimiter = line.Value("--delimiter").value_or("");
  options.json = line.Has("--json");
  options.large = line.Has("--large");
  options.sample.Sort = line.Has("--sort");
  options.batch.Format = line.Value("--format");
  options.batch.Jobs = line.Value("--jobs");
  options.batch.FilesFrom = line.Value("--files-from");
  options.files = line.Files;
  // Tests presence rather than the text, so --start with an empty value is refused instead of
  // passing as not given.
  if (options.given.count("--start")) {
    if (start != "data") return "--start takes data, not " + start;
    options.startFromData = true;
  }
  if (options.given.count("--column")) options.sample.Column = column;
  if (options.given.count("--delimiter")) {
    // Relies on Column having been set just above; the two blocks cannot change places.
    if (!options.sample.Column) return "--delimiter goes with --column";
    const auto d = DelimiterFromText(delimiter);
    if (!d) return "unknown delimiter " + delimiter + " (, ; tab or space)";
    options.sample.Delimiter = *d;
  }
  // A batch job carries only the model choice, the start texts, the files and its own options, so
  // these three would be lost in it. They are refused even for one FILE when batch mode is asked
  // for another way, as in --sort --format csv FILE.
  const bool ownReading = options.startFromData || options.sample.Sort || options.sample.Column;
  if (ownReading && (options.files.size() > 1 || options.batch.Wanted(options.files.size()))) {
    return "--start, --sort and --column take one data file";
  }
  if (const auto error = options.batch.Check(options.files, options.json)) return error;
  // Only a single fit must have a FILE argument here; a batch may take all its paths from the
  // --files-from list. The emptiness test also protects front() below.
  if (!options.batch.Wanted(options.files.size())) {
    if (options.files.empty()) return "no data file given";
    options.file = options.files.front();
  }

  // The two options decoded once into the model choice.
  const ParsedChoice parsed = ModelChoiceFromNames(model, support);
  // None is the one case that leaves the switch, so Choice is dereferenced below only after both
  // names were decoded as a permitted pair.
  switch (parsed.Error) {
    case ChoiceNameError::None: break;
    case ChoiceNameError::UnknownSupport: return "unknown support option " + support;
    case ChoiceNameError::UnknownModel: return "unknown model " + model;
    case ChoiceNameError::NotWithEstimatedBounds:
      return "with --support estimate the model is triangular or tsp, not " + model;
  }
  options.input.Model = *parsed.Choice;
  return std::nullopt;
}

// Records the fields as the command writes them; messages go straight to
// standard error as well.
class CliView : public OutcomeView {
 public:
  using OutcomeView::OutcomeView;
  // Calls the base version too, because overriding it would otherwise skip what OutcomeView does
  // with the text.
  void Inform(const std::string& text) override {
    OutcomeView::Inform(text);
    std::cerr << text << '\n';
  }
};

// `jsonMember`, when not empty, is one more member of the JSON object.
void PrintFields(const FitOutcome& fields, bool json, const std::string& jsonMember = "") {
  // Only fields marked as written are printed, so after a fault the output holds just those
  // reached before it. The plain form ignores jsonMember; the caller prints the summary and
  // interval lines itself.
  if (!json) {
    for (int i = 0; i < kResultFieldCount; ++i) {
      if (fields.Written[i]) std::cout << ResultLabel(i) << '\t' << fields.Texts[i] << '\n';
    }
    return;
  }
  std::cout << "{";
  // Tracks whether anything was printed, not whether i is 0, since the leading fields may be
  // unwritten. If only fields 2 and 3 were written, field 2 opens with a newline and field 3 with
  // a comma and a newline.
  bool first = true;
  for (int i = 0; i < kResultFieldCount; ++i) {
    if (!fields.Written[i]) continue;
    // Null stands both for a value that was not recorded and, through JsonNumber, for an infinite
    // or NaN one; the text beside it is printed either way.
    const auto& value = fields.Values[i];
    std::cout << (first ? "\n" : ",\n") << "  " << JsonString(ResultLabel(i)) << ": {\"text\": "
              << JsonString(fields.Texts[i]) << ", \"value\": " << (value ? JsonNumber(*value) : "null") << "}";
    first = false;
  }
  // The text goes in verbatim and may hold several members already joined by commas, so it must
  // not start or end with one.
  if (!jsonMember.empty()) {
    std::cout << (first ? "\n" : ",\n") << jsonMember;
    first = false;
  }
  // With no field and no extra member this closes the brace at once, giving {} on one line.
  std::cout << (first ? "}\n" : "\n}\n");
}

// Carries one invocation from its arguments to its exit status: usage checks, then help, version
// or batch, then reading one sample, then either the comparison or the estimate with its analyses,
// output and report. It returns the status instead of exiting, so that main can still flush
// standard output and change it.
int Run(int argc, char** argv) {
  Options options;
  IntervalRequest intervals;
  CompareArguments compare;
  SummaryRequest summary;
  std::string reportFile;
  CommandLine line;
  auto error = ParseCommandLine(argc, argv, line);
  options.help = line.Has("--help");
  options.version = line.Has("--version");
  // With --help or --version the option readers are skipped, so a missing FILE is no error. The
  // requests then keep their defaults and pass the combination checks below.
  const bool reading = !error && !options.help && !options.version;
  // The first error found is kept and stops the later readers. The comparison's options come first
  // because ReadIntervalOptions must know whether --seed belongs to the comparison.
  if (reading) error = ReadCompareOptions(line, compare);
  if (reading && !error) error = ReadIntervalOptions(line, compare.Compare, intervals);
  if (reading && !error) error = ReadSummaryOptions(line, summary);
  if (reading && !error) error = ReadReportOption(line, reportFile);
  if (reading && !error) error = ReadOptions(line, options);
  // Combinations are checked once every reader has run, as each check needs the results of two of
  // them. Both the comparison and the batch return before the summary, intervals and report are
  // reached, so without these refusals such options would be dropped silently.
  if (!error && compare.Compare && !reportFile.empty()) error = "--compare and --report go separately";
  if (!error && compare.Compare && summary.Requested) error = "--compare and --summary go separately";
  if (!error && compare.Compare && intervals.Requested) error = "--compare and --intervals go separately";
  if (!error && intervals.Requested && options.batch.Wanted(options.files.size())) {
    error = "--intervals takes one data file";
  }
  if (!error && compare.Compare && options.batch.Wanted(options.files.size())) error = "--compare takes one data file";
  if (!error && summary.Requested && options.batch.Wanted(options.files.size())) error = "--summary takes one data file";
  if (!error && !reportFile.empty() && options.batch.Wanted(options.files.size())) error = "--report takes one data file";
  if (!error && options.large && options.batch.Wanted(options.files.size())) error = "--large takes one data file";
  // ReadSample is called without limits, so --large could not take effect on that path.
  if (!error && options.large && (options.sample.Sort || options.sample.Column))
    error = "--large reads an ordered data file; it does not combine with --sort or --column";
  // Usage errors go to standard error with the syntax, leaving standard output empty for a script
  // that reads it.
  if (error) {
    std::cerr << "ostrevy-fit: " << *error << '\n' << kUsage;
    return kExitUsage;
  }
  if (options.version) {
    std::cout << "ostrevy-fit " << OSTREVY_VERSION << '\n';
    return kExitSuccess;
  }
  if (options.help) {
    std::cout << kUsage << kHelp << kIntervalHelp << kSummaryHelp << kReportHelp << kCompareHelp << kHelpEnd;
    return kExitSuccess;
  }
  // Leaves before a workspace exists here; everything below handles exactly one data file.
  if (options.batch.Wanted(options.files.size())) {
    const FitStart start{options.input.TextA, options.input.TextM, options.input.TextB, options.input.TextN};
    const BatchJob job = MakeBatchJob(options.batch, SelectedModel(options.input), start, options.files);
    return RunBatch(job, std::cout, std::cerr);
  }

  // A sample store and an engine connected to it, with the start values.
  FitWorkspace workspace;
  // RunEstimate is given only the engine and gets the sample through its connection to this store,
  // so the store must be filled before the estimate.
  SampleStore& store = workspace.Store;

  const ReadLimits limits = options.large ? LargeReadLimits() : ReadLimits{};
  try {
    if (options.file == "-" && StandardInputClosed()) throw DataFileError("Standard input is closed");
    if (options.sample.Sort || options.sample.Column) {
      // Read here, on request, and stored only when every value read.
      ReadSample(store, options.file, options.sample);
    } else if (options.file == "-") {
      // A stream, with a file's limits: an endless one ends with the reader's refusal.
      store.ReadOrderedDataFrom(STDIN_FILENO, limits);
    } else {
      store.ReadOrderedDataFile(options.file, limits);
    }
  } catch (const DataFileError& error) {
    // Nothing has been written to standard output at this point, so an unreadable file yields no
    // partial result, with --json either.
    std::cerr << ErrorBoxText(error.what()) << '\n';
    return kExitDataFile;
  }

  // Has to follow the reading, as the start is computed from the stored sample. If StartFromData
  // gives nothing, the texts from ReadOptions remain.
  if (options.startFromData) {
    // Whatever of the start was not given, from the data.
    if (const auto fromData = StartFromData(store)) {
      // Asks whether the option was given, not whether its text differs from the default: a typed
      // --m 0.5 is kept, while the 0.5 filled in by ReadOptions is replaced.
      if (!options.given.count("--a")) options.input.TextA = fromData->Text.A;
      if (!options.given.count("--m")) options.input.TextM = fromData->Text.M;
      if (!options.given.count("--b")) options.input.TextB = fromData->Text.B;
      if (!options.given.count("--n")) options.input.TextN = fromData->Text.N;
    }
  }

  // Comes after the step above so that the comparison also uses a start taken from the data. The
  // model and support chosen on the command line are not passed on, as all six choices are fitted.
  if (compare.Compare) {
    const FitStart start{options.input.TextA, options.input.TextM, options.input.TextB, options.input.TextN};
    return RunCompare(compare, start, store, options.json, std::cout);
  }

  FitOutcome outcome;  // the fields written, and what the notices need of the run
  CliView view(outcome);
  int status = kExitSuccess;
  try {
    // A refusal ends the run without printing any field, and with --json not even an empty object.
    // Done is set only once RunEstimate has returned normally.
    if (RunEstimate(options.input, workspace.Engine, view, outcome.Results) == EstimateOutcome::Refused) {
      return kExitRefused;
    }
    outcome.Status = FitStatus::Done;
  } catch (const ArithmeticFault& fault) {
    // A fault does not end the run. The fields written before it stay in `outcome`, and the
    // message is added there so that the notices and the printing below can work from what was
    // reached.
    std::cerr << ErrorBoxText(fault.what()) << '\n';
    outcome.Status = FitStatus::Fault;
    outcome.Messages.push_back(fault.what());
    status = kExitFault;
  }
  // The estimate's scratch storage goes before the analyses take their own.
  workspace.Engine.ReleaseLargeScratch();
  // Beside the estimate, or beside its fault: the fit offered and the notices.
  const FitNotices notices = cli::ReportNotices(
      workspace, SelectedModel(options.input),
      FitStart{options.input.TextA, options.input.TextM, options.input.TextB, options.input.TextN}, outcome, std::cerr);
  // ReportNotices may leave the engine changed, so from here on the work uses `outcome`, the input
  // texts and the store, never the engine. After a fault there is no completed estimate to
  // resample, and the intervals are skipped.
  const auto bootstrap =
      status == kExitSuccess ? RunIntervals(intervals, options.input, store, std::cerr) : std::nullopt;
  // The summary of the fit the command wrote (none after a fault).
  const auto figures = summary.Requested && status == kExitSuccess
                           ? std::optional<SummaryFigures>(Summarize(outcome.Results.Fit, summary.Probabilities))
                           : std::nullopt;
  // Collects the extra JSON members in the order notices, best_fit, summary, intervals. Each piece
  // comes without outer commas, so a separator is added only when something precedes it; with no
  // notices the summary stands first without one.
  std::string members = options.json ? cli::NoticesJsonMembers(notices) : "";
  if (figures && options.json) members += (members.empty() ? "" : ",\n") + SummaryJsonMember(*figures);
  if (bootstrap && options.json) members += (members.empty() ? "" : ",\n") + IntervalsJsonMember(*bootstrap);
  // In JSON the summary and intervals are already inside the object; in plain text they follow the
  // fields as lines of their own, in the same order.
  PrintFields(outcome, options.json, members);
  if (figures && !options.json) PrintSummaryLines(*figures, std::cout);
  if (bootstrap && !options.json) PrintIntervalLines(*bootstrap, std::cout);
  // The report of a fit the command wrote; none after a fault.
  if (!reportFile.empty() && status == kExitSuccess) {
    // Notices and Bootstrap are borrowed pointers to locals of this function, which outlive the
    // call to WriteCliReport. Bootstrap stays null when no intervals were made.
    CliReport report;
    report.File = reportFile;
    report.DataFile = options.file;
    report.Input = options.input;
    for (int i = 0; i < kResultFieldCount; ++i) {
      // A field that was not written keeps an empty text in the report.
      if (outcome.Written[i]) report.FieldTexts[static_cast<std::size_t>(i)] = outcome.Texts[i];
    }
    report.Fit = outcome.Results.Fit;
    report.Notices = &notices;
    // Filled even without --summary, since SummaryRequest starts with the default probabilities;
    // --quantiles changes them for the report too.
    report.Probabilities = summary.Probabilities;
    report.Bootstrap = bootstrap ? &*bootstrap : nullptr;
    // Sends the estimate out before the report, which first fits all six choices and may take a
    // while. A failed flush is not handled here: the stream keeps its error state and main reports
    // it.
    std::cout.flush();
    // A report that could not be written shares status 74 with failed standard output; the fields
    // already printed stay valid.
    if (!WriteCliReport(report, store, std::cerr)) status = ostrevy::kExitOutputFailed;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before any input or output, and before GuardStandardStreams: in libstdc++ this call
  // installs new buffers on the standard streams and would displace the one the guard gives
  // std::cout.
  std::ios::sync_with_stdio(false);
  ostrevy::GuardStandardStreams();
  // Only the flush after this shows whether buffered output really arrived, so a status of 0 from
  // Run is not final: with standard output on a full disk it becomes 74.
  int status = Run(argc, argv);
  // Output that did not reach standard output is a failure whatever the fit did.
  if (!ostrevy::FlushStandardOutput(std::cout, std::cerr)) status = ostrevy::kExitOutputFailed;
  return status;
}
