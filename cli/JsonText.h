#pragma once
// JSON texts for ostrevy-fit's outputs.

#include <cmath>
#include <cstdio>
#include <string>

#include "text/Extended.h"

namespace ostrevy {

// A JSON string literal: quotes, backslashes and control characters escaped.
inline std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Enough significant digits to give back the same 64-bit mantissa.
inline std::string FullPrecision(extended value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.21Lg", value);
  return buf;
}

// A JSON number at full precision; JSON has no infinity or NaN, so those are null.
inline std::string JsonNumber(extended value) { return std::isfinite(value) ? FullPrecision(value) : "null"; }

}  // namespace ostrevy
