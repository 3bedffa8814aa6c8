#include "cli/BatchFit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "analysis/Replicates.h"

#include "analysis/Notices.h"
#include "cli/JsonText.h"
#include "cli/StandardStreams.h"
#include "command/Vocabulary.h"
#include "engine/Faults.h"
#include "engine/WorkCancel.h"
#include "text/MessageText.h"

namespace ostrevy {

namespace {

std::string NumberCell(const std::optional<extended>& value) { return value ? FullPrecision(*value) : ""; }

// Tab-separated cells: backslash, tab, line feed and carriage return escaped
// as \\, \t, \n and \r, so that every row stays one line of fixed width.
std::string TsvCell(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Comma-separated cells: quoted, with quotes doubled, when they hold a comma,
// a quote or a line break.
std::string CsvCell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

void WriteHeader(BatchFormat format, std::ostream& out) {
  if (format == BatchFormat::Jsonl) return;
  const char sep = format == BatchFormat::Tsv ? '\t' : ',';
  out << "file";
  for (int i = 0; i < kResultFieldCount; ++i) out << sep << ResultColumnName(i);
  out << sep << "status" << sep << "message" << sep << "best_loglik" << sep << "notice\n";
}

void WriteRow(BatchFormat format, const BatchRow& row, std::ostream& out) {
  if (format == BatchFormat::Jsonl) {
    out << "{\"file\": " << JsonString(row.File);
    for (int i = 0; i < kResultFieldCount; ++i) {
      out << ", \"" << ResultColumnName(i) << "\": " << (row.Values[i] ? JsonNumber(*row.Values[i]) : "null");
    }
    out << ", \"status\": \"" << RowStatusName(row.Status) << "\", \"message\": " << JsonString(row.Message)
        << ", \"best_loglik\": " << (row.BestLogLik ? JsonNumber(*row.BestLogLik) : "null")
        << ", \"notice\": " << JsonString(row.Notice) << "}\n";
    return;
  }
  const bool tsv = format == BatchFormat::Tsv;
  const char sep = tsv ? '\t' : ',';
  const auto cell = [tsv](const std::string& text) { return tsv ? TsvCell(text) : CsvCell(text); };
  out << cell(row.File);
  for (const auto& value : row.Values) out << sep << NumberCell(value);
  out << sep << RowStatusName(row.Status) << sep << cell(row.Message) << sep << NumberCell(row.BestLogLik) << sep
      << cell(row.Notice) << '\n';
}

// Reads the list of files by the data file's limits: at most
// kMaxDataFileBytes bytes, no NUL byte. Returns why it could not, if so.
std::optional<std::string> ReadListBytes(const std::string& name, std::string& bytes) {
  const bool standardInput = name == "-";
  const std::string what = standardInput ? "the list of files on standard input"
                                         : "the list of files " + MessageExcerpt(name, 4096);
  if (standardInput && StandardInputClosed()) return "cannot read " + what + ": standard input is closed";
  const int fd = standardInput ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "cannot read " + what + ": " + SystemErrorText(errno);
  std::optional<std::string> error;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read " + what + ": " + SystemErrorText(errno);
      break;
    }
    if (got == 0) break;
    if (static_cast<std::int64_t>(bytes.size()) + got > kMaxDataFileBytes) {
      error = what + " is larger than " + std::to_string(kMaxDataFileBytes >> 20) + " MiB";
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  if (!standardInput) ::close(fd);
  if (error) return error;
  if (const auto nul = bytes.find('\0'); nul != std::string::npos) {
    const auto line = 1 + std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
    return what + " is not text (line " + std::to_string(line) + ")";
  }
  return std::nullopt;
}

// The paths of a list, one a line (LF or CR LF); empty lines are skipped.
void SplitList(std::string_view bytes, std::vector<std::string_view>& paths) {
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) paths.push_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
}

}  // namespace

bool BatchArguments::Wanted(std::size_t fileArguments) const {
  return fileArguments > 1 || FilesFrom || Format;
}

std::optional<std::string> BatchArguments::Check(const std::vector<std::string>& files, bool json) const {
  if (Format && *Format != "tsv" && *Format != "csv" && *Format != "jsonl") {
    return "unknown format " + *Format + " (tsv, csv or jsonl)";
  }
  if (Jobs) {
    const bool digits = !Jobs->empty() && Jobs->size() <= 4 &&
                        std::all_of(Jobs->begin(), Jobs->end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::stoi(*Jobs) < 1) return "--jobs needs a whole number from 1 to 9999, not " + *Jobs;
  }
  if (!Wanted(files.size())) return std::nullopt;
  if (json) return "--json is for a single FILE; several files take --format jsonl";
  if (std::find(files.begin(), files.end(), "-") != files.end()) {
    return "standard input is read as data only for a single FILE";
  }
  return std::nullopt;
}

BatchJob MakeBatchJob(const BatchArguments& arguments, ModelChoice choice, FitStart start,
                      std::vector<std::string> files) {
  BatchJob job;
  job.Choice = choice;
  job.Start = std::move(start);
  job.Files = std::move(files);
  job.FilesFrom = arguments.FilesFrom;
  const std::string format = arguments.Format.value_or("tsv");
  job.Format = format == "csv" ? BatchFormat::Csv : format == "jsonl" ? BatchFormat::Jsonl : BatchFormat::Tsv;
  job.Jobs = arguments.Jobs ? static_cast<unsigned>(std::stoi(*arguments.Jobs))
                            : std::max(1u, std::thread::hardware_concurrency());
  return job;
}

const char* RowStatusName(RowStatus status) {
  switch (status) {
    case RowStatus::Ok: return FitStatusName(FitStatus::Done);
    case RowStatus::Refused: return FitStatusName(FitStatus::Refused);
    case RowStatus::Unreadable: return "unreadable";
    case RowStatus::Fault: return FitStatusName(FitStatus::Fault);
    case RowStatus::Error: return "error";
  }
  return "";
}

BatchRow FitFile(const std::string& path, ModelChoice choice, const FitStart& start, FitWorkspace& workspace) {
  BatchRow row;
  row.File = path;
  try {
    workspace.Store.ReadOrderedDataFile(path);
  } catch (const DataFileError& error) {
    row.Status = RowStatus::Unreadable;
    row.Message = ErrorBoxText(error.what());
    return row;
  }
  FitOutcome outcome = FitSample(choice, start, workspace);
  // A fault's text is shown as the general error handler shows it, as for a single file.
  if (outcome.Status == FitStatus::Fault) outcome.Messages.back() = ErrorBoxText(outcome.Messages.back());
  row.Status = outcome.Status == FitStatus::Done      ? RowStatus::Ok
               : outcome.Status == FitStatus::Refused ? RowStatus::Refused
                                                      : RowStatus::Fault;
  row.Message = outcome.Message();
  row.Values = outcome.Values;
  const FitNotices notices = AnalyseFit(choice, start, outcome, workspace);
  if (notices.Best) {
    row.BestLogLik = notices.Best->LogLik;
  } else if (outcome.Status == FitStatus::Done) {
    row.BestLogLik = outcome.Results.LogLik;
  }
  row.Notice = notices.Message();
  return row;
}

int RunBatch(const BatchJob& job, std::ostream& out, std::ostream& err) {
  // The paths stay in one buffer: a list of millions of short lines costs
  // little more than its bytes.
  std::string listBytes;
  if (job.FilesFrom) {
    if (const auto error = ReadListBytes(*job.FilesFrom, listBytes)) {
      err << "ostrevy-fit: " << *error << '\n';
      return 2;
    }
  }
  std::vector<std::string_view> files(job.Files.begin(), job.Files.end());
  SplitList(listBytes, files);

  const std::size_t count = files.size();
  // More threads than cores or files only wait for each other.
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads = std::min({static_cast<std::size_t>(job.Jobs), cores, std::max<std::size_t>(count, 1)});
  // Rows in flight are bounded: file i is fitted only once row i - window has
  // been written, so a slow file holds back a few rows, never the whole list,
  // and row i always finds slot i % window free. The lowest file not yet
  // written never waits, so the batch always moves on.
  const std::size_t window = 4 * threads + 16;
  std::vector<std::optional<BatchRow>> slots(window);
  std::size_t written = 0;
  bool allOk = true;
  std::mutex mutex;
  std::condition_variable changed;
  // Set when output fails: no further file starts, the fits under way stop.
  std::atomic<bool> stop{false};

  // Rows go out in input order, each flushed as soon as it and every row
  // before it are done; an output that fails stops the batch.
  WriteHeader(job.Format, out);
  if (!FlushStandardOutput(out, err)) return kExitOutputFailed;
  bool outputFailed = false;

  ReplicateControl control;
  control.Threads = static_cast<int>(threads);
  control.Cancel = &stop;
  const auto fitOne = [&](int index, FitWorkspace& workspace, std::mt19937_64&) {
    const auto i = static_cast<std::size_t>(index);
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return stop.load() || i < written + window; });
      if (stop.load()) return;
    }
    const std::string path(files[i]);
    BatchRow row;
    try {
      row = FitFile(path, job.Choice, job.Start, workspace);
    } catch (const WorkCancelled&) {
      throw;  // the batch stops
    } catch (const std::exception& error) {
      row = BatchRow{};
      row.File = path;
      row.Status = RowStatus::Error;
      row.Message = error.what();
    }
    // This row, and the rows after it that were waiting for it, go out now.
    const std::lock_guard lock(mutex);
    slots[i % window] = std::move(row);
    while (!outputFailed && written < count && slots[written % window]) {
      std::optional<BatchRow>& ready = slots[written % window];
      WriteRow(job.Format, *ready, out);
      if (ready->Status != RowStatus::Ok) allOk = false;
      ready.reset();
      ++written;
      outputFailed = !FlushStandardOutput(out, err);
    }
    if (outputFailed) stop = true;
    changed.notify_all();
  };
  RunReplicates(static_cast<int>(count), control, fitOne);
  if (outputFailed) return kExitOutputFailed;
  return allOk ? 0 : 1;
}

}  // namespace ostrevy
