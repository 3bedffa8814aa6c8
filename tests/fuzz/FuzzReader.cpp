// The ordered data file reader on arbitrary bytes: a read either fills the
// store with at most 10000 ascending values or is refused with a DataFileError
// that leaves the store exactly as it was.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sample/SampleStore.h"

using namespace ostrevy;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SampleStore before = [] {
    SampleStore store;
    store.ReadOrderedData("1\n2\n3\n");
    return store;
  }();
  SampleStore store = before;
  try {
    store.ReadOrderedData(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const DataFileError&) {
    if (store.DataCount != before.DataCount || store.X != before.X) std::abort();
    return 0;
  }
  if (store.DataCount < 0 || store.DataCount > kMaxSampleSize) std::abort();
  for (std::int32_t i = 2; i <= store.DataCount; ++i) {
    if (store.X[i] < store.X[i - 1]) std::abort();
  }
  return 0;
}
