#pragma once
// Batch mode of ostrevy-fit: many data files fitted with the same options,
// in parallel, one output row per file in input order.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "command/FitSample.h"

namespace ostrevy {

// The batch options as given on the command line.
struct BatchArguments {
  std::optional<std::string> Format;     // --format tsv|csv|jsonl
  std::optional<std::string> Jobs;       // --jobs N
  std::optional<std::string> FilesFrom;  // --files-from LIST ("-": standard input)

  // Batch mode: several FILE arguments, a list of files or a format asked for.
  bool Wanted(std::size_t fileArguments) const;
  // A usage error in the batch options, if any.
  std::optional<std::string> Check(const std::vector<std::string>& files, bool json) const;
};

enum class BatchFormat { Tsv, Csv, Jsonl };

struct BatchJob {
  ModelChoice Choice = ModelChoice::FixedTriangular;
  FitStart Start;
  std::vector<std::string> Files;        // the FILE arguments, in order
  std::optional<std::string> FilesFrom;  // then the paths of this list, one a line
  BatchFormat Format = BatchFormat::Tsv;
  unsigned Jobs = 1;
};

BatchJob MakeBatchJob(const BatchArguments& arguments, ModelChoice choice, FitStart start,
                      std::vector<std::string> files);

// How one file's fit ended.
enum class RowStatus { Ok, Refused, Unreadable, Fault, Error };
const char* RowStatusName(RowStatus status);

struct BatchRow {
  std::string File;
  RowStatus Status = RowStatus::Ok;
  std::string Message;
  std::array<std::optional<extended>, kResultFieldCount> Values{};
  // The log-likelihood of the fit offered beside the estimate (analysis/
  // Notices), else the estimate's; and the notices joined by "; ".
  std::optional<extended> BestLogLik;
  std::string Notice;
};

// Reads and fits one file on the workspace.
BatchRow FitFile(const std::string& path, ModelChoice choice, const FitStart& start, FitWorkspace& workspace);

// Runs the batch: rows on `out` (standard output) in input order, each
// flushed as soon as it and the rows before it are done. Returns the exit
// status: 0 every file fitted, 1 at least one did not, 2 the list of files
// could not be read, 74 standard output could not be written (the batch
// stops there).
int RunBatch(const BatchJob& job, std::ostream& out, std::ostream& err);

}  // namespace ostrevy
