// The number parser and the fixed-notation formatter on arbitrary text: a
// text taken as a number has a finite value, and a formatted value is never
// narrower than asked.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/NumberText.h"

using namespace ostrevy;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bool ok = false;
  const extended value = ParseReal(text, ok);
  if (ok && !std::isfinite(value)) std::abort();
  if (FormatFixed(value, 10, 8).size() < 10) std::abort();
  return 0;
}
