#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sample/SampleStore.h"
#include "text/Extended.h"

namespace ostrevy {

// Data as users hold it, read only when they ask for it after (or beside)
// "Read Ordered Data File": values in any order, sorted on request, and one
// column of delimited text (comma, semicolon, tab or blanks; a header line
// allowed; decimal point "."). Numbers are read by ParseReal and the store's
// limits hold: at most kMaxSampleSize values, kMaxDataFileBytes bytes.
// Errors are DataFileError with the line (and column) they concern.

// The bytes of a file (or, for "-" in the callers, a descriptor) with the
// reader's size limit and its texts for files that cannot be opened.
std::string ReadDataBytes(const std::string& path);
std::string ReadDataBytesFrom(int descriptor);

// Values in the order they were read, with the line of each.
struct ReadValues {
  std::vector<extended> Values;
  std::vector<DataLine> Lines;
  // The first line whose value is smaller than the one before it, or 0.
  DataLine FirstDescent() const;
  // Ascending order: sorted when `sort`, else refused as the reader refuses
  // ("Values are not in ascending order (line N)"). True when sorting
  // changed the order.
  bool Order(bool sort);
};

// One value a line, the line's first blank-separated token, as the ordered
// data file holds them but in any order.
ReadValues ReadValueLines(std::string_view bytes);

// The layout of delimited text, from its first lines.
struct DelimitedLayout {
  char Delimiter = ',';  // ',', ';', '\t', or ' ' for runs of blanks
  bool Header = false;   // the first line holds the columns' names
  // Every column's name: the header's cell, else "column N".
  std::vector<std::string> Names;
  // The first lines (header included) split into cells, for a preview.
  std::vector<std::vector<std::string>> Preview;
  DataLine PreviewFirstLine = 1;
};

// The delimiter of the first non-blank line: a tab, else a semicolon, else a
// comma, else blanks.
char GuessDelimiter(std::string_view bytes);
// The layout with the given delimiter (0: guessed). The first line is a
// header when none of its cells reads as a number.
DelimitedLayout InspectDelimited(std::string_view bytes, char delimiter = 0, int previewLines = 8);
// The cells of one line: quotes around a cell are removed ("" is a quote
// inside them), blanks around a cell trimmed.
std::vector<std::string> SplitCells(std::string_view line, char delimiter);

// A column by its 1-based number or by its header name; nothing when there
// is no such column.
std::optional<int> FindColumn(const DelimitedLayout& layout, const std::string& numberOrName);

// The values of one column (0-based), every line after the header. An empty
// or missing cell is skipped (spreadsheet columns of unequal length); a cell
// that is not a number refuses the whole read:
// `Invalid numeric input (line 4, column 2: "12,5")`.
struct ColumnValues : ReadValues {
  std::int32_t Skipped = 0;  // empty cells passed over
};
ColumnValues ReadColumn(std::string_view bytes, const DelimitedLayout& layout, int column);

// A delimiter option's text: "," ";" "tab" "\t" "space"; nothing for others.
std::optional<char> DelimiterFromText(const std::string& text);

}  // namespace ostrevy
