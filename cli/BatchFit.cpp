#include "cli/BatchFit.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/JsonText.h"
#include "engine/Faults.h"

namespace ostrevy {

namespace {

// Column names of the eight fields, in the window's order.
constexpr const char* kColumns[kResultFieldCount] = {"a", "m", "b", "n1", "n3", "alpha", "loglik", "likelihood"};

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
  for (const char* column : kColumns) out << sep << column;
  out << sep << "status" << sep << "message\n";
}

void WriteRow(BatchFormat format, const BatchRow& row, std::ostream& out) {
  if (format == BatchFormat::Jsonl) {
    out << "{\"file\": " << JsonString(row.File);
    for (int i = 0; i < kResultFieldCount; ++i) {
      out << ", \"" << kColumns[i] << "\": " << (row.Values[i] ? JsonNumber(*row.Values[i]) : "null");
    }
    out << ", \"status\": \"" << RowStatusName(row.Status) << "\", \"message\": " << JsonString(row.Message)
        << "}\n";
    return;
  }
  const bool tsv = format == BatchFormat::Tsv;
  const char sep = tsv ? '\t' : ',';
  const auto cell = [tsv](const std::string& text) { return tsv ? TsvCell(text) : CsvCell(text); };
  out << cell(row.File);
  for (const auto& value : row.Values) out << sep << NumberCell(value);
  out << sep << RowStatusName(row.Status) << sep << cell(row.Message) << '\n';
}

// The paths of a list, one a line (LF or CR LF); empty lines are skipped.
void ReadList(std::istream& in, std::vector<std::string>& files) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) files.push_back(line);
  }
}

}  // namespace

std::string* BatchArguments::Option(const std::string& name) {
  if (name == "--format") return &Format.emplace();
  if (name == "--jobs") return &Jobs.emplace();
  if (name == "--files-from") return &FilesFrom.emplace();
  return nullptr;
}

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
    case RowStatus::Ok: return "ok";
    case RowStatus::Refused: return "refused";
    case RowStatus::Unreadable: return "unreadable";
    case RowStatus::Fault: return "fault";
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
  return row;
}

int RunBatch(const BatchJob& job, std::istream& standardInput, std::ostream& out, std::ostream& err) {
  std::vector<std::string> files = job.Files;
  if (job.FilesFrom) {
    if (*job.FilesFrom == "-") {
      ReadList(standardInput, files);
    } else {
      std::ifstream list(*job.FilesFrom);
      if (!list) {
        err << "ostrevy-fit: cannot read the list of files " << *job.FilesFrom << '\n';
        return 2;
      }
      ReadList(list, files);
    }
  }

  const std::size_t count = files.size();
  std::vector<BatchRow> rows(count);
  std::vector<char> done(count, 0);
  std::mutex mutex;
  std::condition_variable finished;
  std::atomic<std::size_t> next{0};

  // Each thread takes the next file and fits it on its own workspace.
  const auto work = [&] {
    const auto workspace = std::make_unique<FitWorkspace>();
    for (std::size_t i = next++; i < count; i = next++) {
      BatchRow row;
      try {
        row = FitFile(files[i], job.Choice, job.Start, *workspace);
      } catch (const std::exception& error) {
        row.File = files[i];
        row.Status = RowStatus::Error;
        row.Message = error.what();
      }
      const std::lock_guard lock(mutex);
      rows[i] = std::move(row);
      done[i] = 1;
      finished.notify_all();
    }
  };
  const std::size_t threads = std::min<std::size_t>(job.Jobs, count);
  std::vector<std::jthread> pool;
  pool.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(work);

  // Rows go out in input order as soon as each is ready.
  WriteHeader(job.Format, out);
  bool allOk = true;
  for (std::size_t i = 0; i < count; ++i) {
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return done[i] != 0; });
    const BatchRow row = std::move(rows[i]);
    lock.unlock();
    WriteRow(job.Format, row, out);
    if (row.Status != RowStatus::Ok) allOk = false;
  }
  out.flush();
  return allOk ? 0 : 1;
}

}  // namespace ostrevy
