/*
 * std::to_chars writes no terminating null, so each function builds its string from the buffer's
 * start and the returned end pointer.
 */
#include "text/FullPrecision.h"

#include <charconv>

namespace ostrevy {

std::string FullPrecisionText(extended value) {
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 21).ptr;
  return std::string(buf, end);
}

std::string ShortestText(extended value) {
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  return std::string(buf, end);
}

}  // namespace ostrevy
