#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "sample/DataFileMessages.h"
#include "sample/SampleStore.h"
#include "text/NumberText.h"

namespace ostrevy {

namespace {

constexpr int kCtrlZ = 26;

// The characters of a data file, one at a time, from a file or from memory;
// -1 at the end of the data. A Ctrl-Z ends the data like the end of the file.
// Every line end (LF, CR LF, or a CR alone) comes as one '\n', so lines are
// counted alike whatever system wrote the file. A NUL byte refuses the read
// (the file is not text), and more than kMaxDataFileBytes bytes refuse it.
class ByteSource {
 public:
  explicit ByteSource(DataLine firstLine = 1) : line_(firstLine) {}
  virtual ~ByteSource() = default;
  int Peek() {
    if (!filled_) {
      current_ = Next();
      filled_ = true;
    }
    return current_;
  }
  void Advance() {
    if (current_ < 0) return;
    if (current_ == '\n') ++line_;
    filled_ = false;
  }
  // The line of the character Peek() shows.
  DataLine Line() const { return line_; }
  void SetByteLimit(std::int64_t bytes) { maxBytes_ = bytes; }

 protected:
  virtual int Fetch() = 0;

 private:
  // The next byte of the data, -1 from its end on.
  int Raw() {
    if (ended_) return -1;
    const int c = Fetch();
    if (c < 0 || c == kCtrlZ) {
      ended_ = true;
      return -1;
    }
    if (++taken_ > maxBytes_)
      throw DataFileError("The data file is larger than " + std::to_string(maxBytes_ >> 20) + " MiB");
    return c;
  }
  int Next() {
    int c;
    if (pending_ != kNone) {
      c = pending_;
      pending_ = kNone;
    } else {
      c = Raw();
    }
    if (c == '\r') {
      const int after = Raw();
      if (after != '\n') pending_ = after;
      return '\n';
    }
    if (c == 0) throw DataFileError(NotTextMessage(line_));
    return c;
  }

  static constexpr int kNone = -2;
  int current_ = -1;
  int pending_ = kNone;
  bool filled_ = false;
  bool ended_ = false;
  std::int64_t taken_ = 0;
  DataLine line_;
  std::int64_t maxBytes_ = kMaxDataFileBytes;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(std::string_view bytes, DataLine firstLine) : ByteSource(firstLine), bytes_(bytes) {}

 protected:
  int Fetch() override { return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : -1; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Buffered reads from a descriptor. One it opened itself it closes on every
// path; one it was given stays open. Errors name the file ("standard input"
// for a descriptor).
class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::string& name)
      : fd_(::open(name.c_str(), O_RDONLY | O_CLOEXEC)), owned_(true), name_(name) {
    if (fd_ < 0) throw DataFileError(SystemErrorMessage(errno, name_));
  }
  explicit FileSource(int descriptor) : fd_(descriptor), owned_(false), name_("standard input") {}
  ~FileSource() override {
    if (owned_) ::close(fd_);
  }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

 protected:
  int Fetch() override {
    if (pos_ == len_) {
      ssize_t got;
      do {
        got = ::read(fd_, buffer_, sizeof buffer_);
      } while (got < 0 && errno == EINTR);
      if (got < 0) {
        if (errno == EBADF && !owned_) throw DataFileError("Standard input is closed");
        throw DataFileError(SystemErrorMessage(errno, name_));
      }
      if (got == 0) return -1;
      len_ = static_cast<std::size_t>(got);
      pos_ = 0;
    }
    return static_cast<unsigned char>(buffer_[pos_++]);
  }

 private:
  int fd_;
  bool owned_;
  std::string name_;
  char buffer_[65536];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

bool IsBlank(int c) { return c >= 0 && c <= 32; }

// Reads every value of the source within the limits; throws DataFileError.
// One value per line: the first token of the line, the rest of the line is
// ignored. Blank characters after the last value add nothing. A token is
// taken whole: one longer than any number could be is refused, never cut.
std::vector<extended> ReadValues(ByteSource& in, const ReadLimits& limits) {
  in.SetByteLimit(limits.MaxBytes);
  std::vector<extended> values;
  std::string token;
  while (in.Peek() >= 0) {
    while (IsBlank(in.Peek())) in.Advance();
    if (in.Peek() < 0) break;
    const DataLine line = in.Line();
    token.clear();
    while (in.Peek() > 32) {
      if (token.size() == kMaxNumberTextLength) throw DataFileError(InvalidNumberMessage(line, token));
      token.push_back(static_cast<char>(in.Peek()));
      in.Advance();
    }
    if (static_cast<std::int64_t>(values.size()) >= limits.MaxValues)
      throw DataFileError("The data file holds more than " + std::to_string(limits.MaxValues) + " values");
    bool ok = false;
    const extended value = ParseReal(token, ok);
    if (!ok) throw DataFileError(InvalidNumberMessage(line, token));
    if (!values.empty() && value < values.back())
      throw DataFileError("Values are not in ascending order (line " + std::to_string(line) + ")");
    values.push_back(value);
    while (in.Peek() >= 0 && in.Peek() != '\n') in.Advance();
    in.Advance();
  }
  return values;
}

}  // namespace

void SampleStore::Store(std::span<const extended> values) {
  if (values.size() + 1 > X.size()) X.resize(values.size() + 1);
  std::copy(values.begin(), values.end(), X.begin() + 1);
  DataCount = static_cast<std::int32_t>(values.size());
}

void SampleStore::ReadOrderedDataFile(const std::string& fileName, const ReadLimits& limits) {
  std::vector<extended> values;
  {
    FileSource in(fileName);
    values = ReadValues(in, limits);
  }
  Store(values);
}

void SampleStore::ReadOrderedDataFrom(int descriptor, const ReadLimits& limits) {
  FileSource in(descriptor);
  Store(ReadValues(in, limits));
}

void SampleStore::ReadOrderedData(std::string_view bytes, DataLine firstLine, const ReadLimits& limits) {
  MemorySource in(bytes, firstLine);
  Store(ReadValues(in, limits));
}

SampleSummary SummaryTexts(const SampleStore& store) {
  return {FormatFixed(store.X[1], 10, 8), FormatInteger(store.DataCount, 3), FormatFixed(store.LastValue(), 10, 8)};
}

}  // namespace ostrevy
