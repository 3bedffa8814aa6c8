#pragma once
// JSON texts for ostrevy-fit's outputs.

#include <cmath>
#include <cstdio>
#include <string>

#include "text/Extended.h"
#include "text/MessageText.h"
#include "text/FullPrecision.h"

namespace ostrevy {

// A JSON string literal: quotes, backslashes and control characters escaped;
// a byte that is not part of valid UTF-8 (a path or message in another
// encoding) becomes U+FFFD, written \ufffd, so the text is always valid JSON.
inline std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out.append(text, i, length);
    }
    i += length;
  }
  return out + "\"";
}

// Enough significant digits to give back the same 64-bit mantissa; "." as
// the decimal point whatever the locale says.
inline std::string FullPrecision(extended value) { return FullPrecisionText(value); }

// A JSON number at full precision; JSON has no infinity or NaN, so those are null.
inline std::string JsonNumber(extended value) { return std::isfinite(value) ? FullPrecision(value) : "null"; }

}  // namespace ostrevy
