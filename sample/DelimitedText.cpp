/*
 * Turns the bytes of a file or of standard input into numbers paired with their line numbers. Once
 * the bytes are read, ReadValueLines takes one value per line, while delimited text goes through
 * InspectDelimited for the layout, FindColumn for the index and ReadColumn for the values. These
 * walks share ForEachLine, so line endings and numbering agree between preview, values and
 * messages. Refused input leaves as a DataFileError.
 */
#include "sample/DelimitedText.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "sample/DataFileMessages.h"
#include "text/NumberText.h"

namespace ostrevy {

namespace {

constexpr char kCtrlZ = 26;

// Reads a descriptor to its end, refusing more than kMaxDataFileBytes; errors
// name the file, or say that standard input (`stream`) is closed.
std::string ReadAll(int fd, std::string_view name, bool stream) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A signal can interrupt the read before any byte arrives; that is no failure, so it is tried
    // again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EBADF && stream) throw DataFileError("Standard input is closed");
    if (got < 0) throw DataFileError(SystemErrorMessage(errno, name));
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    // Checked after each block, so at most one buffer beyond the limit is held, and a file of
    // exactly the limit passes.
    if (static_cast<std::int64_t>(bytes.size()) > kMaxDataFileBytes) {
      throw DataFileError("The data file is larger than " + std::to_string(kMaxDataFileBytes >> 20) + " MiB");
    }
  }
  return bytes;
}

// Without the cast, bytes of 128 and up would be negative where char is signed, and UTF-8 letters
// would count as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

bool IsBlankLine(std::string_view line) { return std::all_of(line.begin(), line.end(), IsBlank); }

// Calls `each(line, number)` for every line of the text, by the data file's
// rules: a Ctrl-Z ends the text, a line ends with LF, CR LF or a CR alone,
// and a NUL byte refuses the text as not text.
template <class Each>
void ForEachLine(std::string_view bytes, Each&& each) {
  // Cut before the walk, so a NUL byte after the Ctrl-Z does not refuse the file.
  if (const auto end = bytes.find(kCtrlZ); end != std::string_view::npos) bytes = bytes.substr(0, end);
  DataLine number = 1;
  // Text that ends with a line break leaves nothing here, so no extra empty line is reported.
  while (!bytes.empty()) {
    const auto end = bytes.find_first_of("\r\n");
    const std::string_view line = bytes.substr(0, end);
    if (line.find('\0') != std::string_view::npos) throw DataFileError(NotTextMessage(number));
    // `each` returns false to stop early; later lines are then not checked for NUL bytes either.
    if (!each(line, number)) return;
    if (end == std::string_view::npos) break;
    std::size_t next = end + 1;
    if (bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n') ++next;
    bytes.remove_prefix(next);
    ++number;
  }
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Uses the parser ReadColumn uses, so a row taken for data here holds a cell that parses there
// too.
bool ReadsAsNumber(const std::string& cell) {
  bool ok = false;
  ParseReal(cell, ok);
  return ok;
}

}  // namespace

std::string ReadDataBytes(const std::string& path) {
  // O_CLOEXEC keeps the descriptor from leaking into a program the process starts meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw DataFileError(SystemErrorMessage(errno, path));
  try {
    std::string bytes = ReadAll(fd, path, false);
    ::close(fd);
    return bytes;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

// The descriptor stays open; it belongs to the caller.
std::string ReadDataBytesFrom(int descriptor) { return ReadAll(descriptor, "standard input", true); }

DataLine ReadValues::FirstDescent() const {
  for (std::size_t i = 1; i < Values.size(); ++i) {
    if (Values[i] < Values[i - 1]) return i < Lines.size() ? Lines[i] : static_cast<DataLine>(i + 1);
  }
  return 0;
}

// Returns true only when the values had to be rearranged, so the caller can tell whether sorting
// changed anything.
bool ReadValues::Order(bool sort) {
  const DataLine descent = FirstDescent();
  if (descent == 0) return false;
  if (!sort) throw DataFileError("Values are not in ascending order (line " + std::to_string(descent) + ")");
  std::sort(Values.begin(), Values.end());
  // After sorting, the line numbers no longer belong to the values beside them.
  Lines.clear();
  return true;
}

// Only the first token of a line is read: "3.5 h" gives 3.5. Blank lines give no value but still
// count in the numbering.
ReadValues ReadValueLines(std::string_view bytes) {
  ReadValues read;
  ForEachLine(bytes, [&read](std::string_view line, DataLine number) {
    std::size_t from = 0;
    while (from < line.size() && IsBlank(line[from])) ++from;
    if (from == line.size()) return true;
    std::size_t to = from;
    while (to < line.size() && !IsBlank(line[to])) ++to;
    const std::string token(line.substr(from, to - from));
    // Checked only when a further token turns up, so a full sample followed by blank lines is
    // accepted.
    if (read.Values.size() == static_cast<std::size_t>(kMaxSampleSize)) {
      throw DataFileError("The data file holds more than 10000 values");
    }
    bool ok = false;
    const extended value = ParseReal(token, ok);
    if (!ok) throw DataFileError(InvalidNumberMessage(number, token));
    read.Values.push_back(value);
    read.Lines.push_back(number);
    return true;
  });
  return read;
}

// Decides from the first line that is not blank. The comma is tried last because it may be a
// decimal mark: "1,5;2,5" is split at the semicolon. Without any of the three, cells are separated
// by blanks.
char GuessDelimiter(std::string_view bytes) {
  char found = ' ';
  ForEachLine(bytes, [&found](std::string_view line, DataLine) {
    if (IsBlankLine(line)) return true;
    if (line.find('\t') != std::string_view::npos) {
      found = '\t';
    } else if (line.find(';') != std::string_view::npos) {
      found = ';';
    } else if (line.find(',') != std::string_view::npos) {
      found = ',';
    }
    return false;
  });
  return found;
}

std::vector<std::string> SplitCells(std::string_view line, char delimiter) {
  std::vector<std::string> cells;
  // A run of blanks separates once, so this mode gives no empty cells, and quotes have no special
  // meaning.
  if (delimiter == ' ') {
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && IsBlank(line[i])) ++i;
      if (i == line.size()) break;
      const std::size_t from = i;
      while (i < line.size() && !IsBlank(line[i])) ++i;
      cells.emplace_back(line.substr(from, i - from));
    }
    return cells;
  }
  std::size_t i = 0;
  // The skip over blanks stops at the delimiter, since with tabs it would otherwise run across an
  // empty cell to a quote in the next one.
  for (;;) {
    // Leading blanks, then a quoted cell or a plain one up to the delimiter.
    std::size_t from = i;
    while (from < line.size() && line[from] != delimiter && (line[from] == ' ' || line[from] == '\t')) ++from;
    std::string cell;
    if (from < line.size() && line[from] == '"') {
      std::size_t j = from + 1;
      while (j < line.size()) {
        if (line[j] == '"') {
          // A doubled quote inside quotes stands for one, and delimiters there are plain text:
          // `"1,5",2` gives 1,5 and 2. A quote left open runs to the end of the line.
          if (j + 1 < line.size() && line[j + 1] == '"') {
            cell.push_back('"');
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        cell.push_back(line[j++]);
      }
      // Anything after the closing quote up to the delimiter is kept.
      const std::size_t end = std::min(line.find(delimiter, j), line.size());
      cell += std::string(Trim(line.substr(j, end - j)));
      i = end;
    } else {
      const std::size_t end = std::min(line.find(delimiter, i), line.size());
      cell = std::string(Trim(line.substr(i, end - i)));
      i = end;
    }
    cells.push_back(std::move(cell));
    // Tested before stepping over the delimiter, so "a," goes round once more and gives two cells,
    // the second empty.
    if (i >= line.size()) break;
    ++i;  // past the delimiter
  }
  return cells;
}

DelimitedLayout InspectDelimited(std::string_view bytes, char delimiter, int previewLines) {
  DelimitedLayout layout;
  layout.Delimiter = delimiter != 0 ? delimiter : GuessDelimiter(bytes);
  std::size_t columns = 0;
  bool first = true;
  ForEachLine(bytes, [&](std::string_view line, DataLine number) {
    if (IsBlankLine(line)) return true;
    std::vector<std::string> cells = SplitCells(line, layout.Delimiter);
    if (first) {
      first = false;
      layout.PreviewFirstLine = number;
      // A header needs some text and no number at all: "Task,Hours" is one, "Task,5" is data.
      layout.Header = std::any_of(cells.begin(), cells.end(), [](const std::string& c) { return !c.empty(); }) &&
                      std::none_of(cells.begin(), cells.end(), ReadsAsNumber);
      if (layout.Header) layout.Names = cells;
    }
    // The width must be taken before the move below empties `cells`. Only previewed lines count
    // towards it.
    columns = std::max(columns, cells.size());
    layout.Preview.push_back(std::move(cells));
    // Tested after the line is added, so at least one line is previewed whatever the limit.
    return static_cast<int>(layout.Preview.size()) < previewLines;
  });
  // Rows may be wider than the header; the added columns get names such as "column 3" below.
  layout.Names.resize(columns);
  for (std::size_t c = 0; c < columns; ++c) {
    if (layout.Names[c].empty()) layout.Names[c] = "column " + std::to_string(c + 1);
  }
  return layout;
}

std::optional<int> FindColumn(const DelimitedLayout& layout, const std::string& numberOrName) {
  const int count = static_cast<int>(layout.Names.size());
  // Text made only of digits is a position counted from 1, even if a header has that name: "2"
  // gives index 1.
  if (!numberOrName.empty() && std::all_of(numberOrName.begin(), numberOrName.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    // Six digits always fit an int, so stoi cannot throw for overflow.
    if (numberOrName.size() > 6) return std::nullopt;
    const int number = std::stoi(numberOrName);
    if (number >= 1 && number <= count) return number - 1;
    return std::nullopt;
  }
  // Made-up names are not searched when there is no header. Of equal names, the first wins.
  for (int c = 0; c < count && layout.Header; ++c) {
    if (layout.Names[static_cast<std::size_t>(c)] == numberOrName) return c;
  }
  return std::nullopt;
}

// `layout` must come from the same bytes, because its delimiter and header flag decide how the
// rows are read.
ColumnValues ReadColumn(std::string_view bytes, const DelimitedLayout& layout, int column) {
  ColumnValues read;
  bool header = layout.Header;
  ForEachLine(bytes, [&](std::string_view line, DataLine number) {
    if (IsBlankLine(line)) return true;
    if (header) {
      header = false;
      return true;
    }
    const std::vector<std::string> cells = SplitCells(line, layout.Delimiter);
    if (column < 0 || static_cast<std::size_t>(column) >= cells.size() ||
        cells[static_cast<std::size_t>(column)].empty()) {
      // A short row or an empty cell is counted, not refused, so the caller can report it.
      ++read.Skipped;
      return true;
    }
    const std::string& cell = cells[static_cast<std::size_t>(column)];
    if (read.Values.size() == static_cast<std::size_t>(kMaxSampleSize)) {
      throw DataFileError("The column holds more than 10000 values");
    }
    bool ok = false;
    const extended value = ParseReal(cell, ok);
    if (!ok) {
      throw DataFileError(
          InvalidNumberMessage("line " + std::to_string(number) + ", column " + std::to_string(column + 1), cell));
    }
    read.Values.push_back(value);
    read.Lines.push_back(number);
    return true;
  });
  return read;
}

// The two characters backslash and t are accepted as well as a real tab, which is hard to type on
// a command line.
std::optional<char> DelimiterFromText(const std::string& text) {
  if (text == "," || text == "comma") return ',';
  if (text == ";" || text == "semicolon") return ';';
  if (text == "\t" || text == "tab" || text == "\\t") return '\t';
  if (text == " " || text == "space" || text == "blank") return ' ';
  return std::nullopt;
}

}  // namespace ostrevy
