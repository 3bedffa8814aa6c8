/*
 * Loads a sample into the store and returns a record of its origin, from which titles and file
 * names are built. A request with neither column nor sorting lets the store read the input itself.
 * Any other request goes through a local list that is parsed and ordered before it is copied, so
 * an error thrown on the way leaves the earlier sample in place.
 */
#include "sample/SampleOrigin.h"

#include <unistd.h>

#include "sample/DataFileMessages.h"
#include "sample/DelimitedText.h"

namespace ostrevy {

std::string SampleOrigin::Name() const {
  if (Clipboard) return "clipboard";
  if (Path == "-") return "standard input";
  const auto slash = Path.find_last_of('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

std::string SampleOrigin::Describe() const {
  std::string text = Name();
  if (!Column.empty()) text += ", column " + Column;
  if (Sorted) text += ", sorted";
  return text;
}

std::string SampleOrigin::Stem() const {
  std::string name = Name();
  if (!Clipboard) {
    const auto dot = name.find_last_of('.');
    // A dot in first place does not count as an extension: ".data" stays whole, while "data.csv"
    // becomes "data".
    if (dot != std::string::npos && dot > 0) name.erase(dot);
  }
  if (!Column.empty()) name += "-" + Column;
  if (Sorted) name += "-sorted";
  for (char& c : name) {
    // Bytes from 0x80 up pass so that UTF-8 letters survive; the cast is needed where char is
    // signed.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
    if (!plain) c = '_';
  }
  return name;
}

void StoreSample(SampleStore& store, const std::vector<extended>& ascending) {
  // X is not grown here, so the values must fit the slots above slot 0.
  std::copy(ascending.begin(), ascending.end(), store.X.begin() + 1);
  store.DataCount = static_cast<std::int32_t>(ascending.size());
}

SampleOrigin ReadSample(SampleStore& store, const std::string& path, const SampleRequest& request) {
  SampleOrigin origin;
  origin.Path = path;
  if (!request.Column && !request.Sort) {
    if (path == "-") {
      store.ReadOrderedDataFrom(STDIN_FILENO);
    } else {
      store.ReadOrderedDataFile(path);
    }
    return origin;
  }
  const std::string bytes = path == "-" ? ReadDataBytesFrom(STDIN_FILENO) : ReadDataBytes(path);
  ReadValues values;
  if (request.Column) {
    const DelimitedLayout layout = InspectDelimited(bytes, request.Delimiter);
    const auto column = FindColumn(layout, *request.Column);
    if (!column) throw DataFileError(NoColumnMessage(*request.Column, layout.Names));
    ColumnValues read = ReadColumn(bytes, layout, *column);
    if (read.Values.empty()) throw DataFileError(EmptyColumnMessage(layout.Names[static_cast<std::size_t>(*column)]));
    // Only the ReadValues part is moved; the count of skipped cells is dropped.
    values = std::move(read);
    // Without a header the bare number is kept, because Describe adds the word "column" itself:
    // index 1 gives "column 2".
    origin.Column = layout.Header ? layout.Names[static_cast<std::size_t>(*column)] : std::to_string(*column + 1);
  } else {
    values = ReadValueLines(bytes);
  }
  origin.Sorted = values.Order(request.Sort);
  StoreSample(store, values.Values);
  return origin;
}

}  // namespace ostrevy
