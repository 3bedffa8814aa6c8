#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "sample/SampleStore.h"
#include "text/NumberText.h"

namespace ostrevy {

namespace {

constexpr int kCtrlZ = 26;
constexpr std::size_t kMaxTokenLength = 64;

// One byte at a time from a file or from memory; -1 at the end of the data.
// A Ctrl-Z ends the data like the end of the file. More than
// kMaxDataFileBytes bytes refuse the read.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  int Peek() {
    if (!filled_) {
      current_ = Fetch();
      if (current_ >= 0 && ++taken_ > kMaxDataFileBytes)
        throw DataFileError("The data file is larger than " + std::to_string(kMaxDataFileBytes >> 20) + " MiB");
      if (current_ == kCtrlZ) current_ = -1;
      filled_ = true;
    }
    return current_;
  }
  void Advance() {
    if (current_ >= 0) filled_ = false;
  }

 protected:
  virtual int Fetch() = 0;

 private:
  int current_ = -1;
  bool filled_ = false;
  std::int64_t taken_ = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}

 protected:
  int Fetch() override { return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : -1; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

std::string IoErrorText(int code) {
  switch (code) {
    case ENOENT:
      return "File not found";
    case EACCES:
    case EPERM:
      return "File access denied";
    default:
      return "I/O error " + std::to_string(code);
  }
}

// Buffered reads from a descriptor. One it opened itself it closes on every
// path; one it was given stays open.
class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::string& name) : fd_(::open(name.c_str(), O_RDONLY | O_CLOEXEC)), owned_(true) {
    if (fd_ < 0) throw DataFileError(IoErrorText(errno));
  }
  explicit FileSource(int descriptor) : fd_(descriptor), owned_(false) {}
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
      if (got < 0) throw DataFileError(IoErrorText(errno));
      if (got == 0) return -1;
      len_ = static_cast<std::size_t>(got);
      pos_ = 0;
    }
    return static_cast<unsigned char>(buffer_[pos_++]);
  }

 private:
  int fd_;
  bool owned_;
  char buffer_[65536];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

bool IsBlank(int c) { return c >= 0 && c <= 32; }

// Reads every value of the source into `values`; throws DataFileError.
// One value per line: the first token of the line, the rest of the line is
// ignored. Blank characters after the last value add nothing.
std::vector<extended> ReadValues(ByteSource& in, DataLine line = 1) {
  std::vector<extended> values;
  while (in.Peek() >= 0) {
    while (IsBlank(in.Peek())) {
      if (in.Peek() == '\n') ++line;
      in.Advance();
    }
    if (in.Peek() < 0) break;
    std::string token;
    while (token.size() < kMaxTokenLength && in.Peek() > 32) {
      token.push_back(static_cast<char>(in.Peek()));
      in.Advance();
    }
    if (values.size() == static_cast<std::size_t>(kMaxSampleSize))
      throw DataFileError("The data file holds more than 10000 values");
    bool ok = false;
    const extended value = ParseReal(token, ok);
    if (!ok) throw DataFileError("Invalid numeric input (line " + std::to_string(line) + ": \"" + token + "\")");
    if (!values.empty() && value < values.back())
      throw DataFileError("Values are not in ascending order (line " + std::to_string(line) + ")");
    values.push_back(value);
    while (in.Peek() >= 0 && in.Peek() != '\n') in.Advance();
    if (in.Peek() == '\n') {
      ++line;
      in.Advance();
    }
  }
  return values;
}

}  // namespace

static void StoreValues(SampleStore& store, const std::vector<extended>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) store.X[i + 1] = values[i];
  store.DataCount = static_cast<std::int32_t>(values.size());
}

void SampleStore::ReadOrderedDataFile(const std::string& fileName) {
  std::vector<extended> values;
  {
    FileSource in(fileName);
    values = ReadValues(in);
  }
  StoreValues(*this, values);
}

void SampleStore::ReadOrderedDataFrom(int descriptor) {
  FileSource in(descriptor);
  StoreValues(*this, ReadValues(in));
}

void SampleStore::ReadOrderedData(std::string_view bytes, DataLine firstLine) {
  MemorySource in(bytes);
  StoreValues(*this, ReadValues(in, firstLine));
}

SampleSummary SummaryTexts(const SampleStore& store) {
  return {FormatFixed(store.X[1], 10, 8), FormatInteger(store.DataCount, 3), FormatFixed(store.LastValue(), 10, 8)};
}

}  // namespace ostrevy
