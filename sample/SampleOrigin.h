#pragma once
#include <optional>
#include <string>
#include <vector>

#include "sample/SampleStore.h"

namespace ostrevy {

// Where the loaded sample came from: a file read as an ordered data file, a
// column of delimited text, the clipboard; sorted on request or not. Shown in
// the window's title and carried into copies, exports and the fit view.
struct SampleOrigin {
  std::string Path;    // the file read; empty for the clipboard
  std::string Column;  // the column's name or "column N"; empty for one value a line
  bool Sorted = false;
  bool Clipboard = false;

  // "data.csv, column Duration, sorted"; "clipboard"; "data.txt".
  std::string Describe() const;
  // The file's name without its folder, or "clipboard".
  std::string Name() const;
  // A name for files made from the sample: "data", "data-Duration",
  // "clipboard-sorted" (letters, digits, '-', '_' and '.').
  std::string Stem() const;
};

// How a sample is to be read, as ostrevy-fit and the Python module ask it.
struct SampleRequest {
  std::optional<std::string> Column;  // a number from 1 or a header name
  char Delimiter = 0;                 // 0: guessed
  bool Sort = false;
};

// Reads a file (or "-": standard input) into the store. With neither a
// column nor sorting asked for, this is "Read Ordered Data File" exactly;
// otherwise the text is read here and the store filled only when every
// value read. Throws DataFileError.
SampleOrigin ReadSample(SampleStore& store, const std::string& path, const SampleRequest& request);

// Puts values read here into the store (already ascending).
void StoreSample(SampleStore& store, const std::vector<extended>& ascending);

}  // namespace ostrevy
