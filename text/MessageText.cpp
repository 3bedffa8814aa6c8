/*
 * Turns system error codes and arbitrary bytes into readable message text. MessageExcerpt walks
 * its input one UTF-8 sequence at a time, as measured by Utf8SequenceLength, and escapes whatever
 * is malformed or a control character.
 */
#include "text/MessageText.h"

#include <locale.h>
#include <string.h>

#include <cstdio>

namespace ostrevy {

std::string SystemErrorText(int code) {
  // strerror_l with the C locale: the program's locale (set by the window's
  // toolkit) must not change what a message says.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  // Without a locale or a text the number still gets through, as in "Error 2".
  if (c != static_cast<locale_t>(0)) {
    if (const char* text = strerror_l(code, c)) return text;
  }
  return "Error " + std::to_string(code);
}

// Needs pos inside the text. Gives 0 for a stray continuation byte, a malformed sequence or one
// cut off by the end of the text.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (pos + length > text.size()) return 0;
  if (byte(pos + 1) < low || byte(pos + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return 0;
  }
  return length;
}

std::string MessageExcerpt(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t shown = 0;
  std::size_t pos = 0;
  const auto hex = [&out](unsigned char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", c);
    out += buf;
  };
  while (pos < text.size()) {
    // The limit counts input characters, not the longer escapes, and is tested only while text
    // remains: with limit 3, "abc" stays whole and "abcd" becomes "abc...".
    if (shown == limit) return out + "...";
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    const std::size_t length = Utf8SequenceLength(text, pos);
    if (length == 1) {
      switch (c) {
        // Doubling the backslash keeps one in the input distinct from the escapes added here.
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20 || c == 0x7F) hex(c);
          else out += static_cast<char>(c);
      }
    } else if (length == 0) {
      hex(c);
    } else if (c == 0xC2 && static_cast<unsigned char>(text[pos + 1]) < 0xA0) {
      // U+0080 to U+009F: the C1 controls, some of which terminals obey.
      hex(c);
      hex(static_cast<unsigned char>(text[pos + 1]));
    } else {
      out.append(text.substr(pos, length));
    }
    // A malformed sequence advances by one byte, so reading resumes at the next possible lead: E2
    // 82 41 gives \xE2\x82A.
    pos += length == 0 ? 1 : length;
    ++shown;
  }
  return out;
}

}  // namespace ostrevy
