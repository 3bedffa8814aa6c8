#pragma once
// Texts that messages are made of: an operating system's error in words, and
// an excerpt of outside text that is safe to echo.

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrevy {

// The error code's description in English, the same under every locale
// ("Is a directory", "Too many levels of symbolic links", ...).
std::string SystemErrorText(int code);

// At most `limit` characters of `text` as a message may quote them: control
// characters (C0, DEL, C1), backslashes, quotes and bytes that are not UTF-8
// are written as escapes (\n, \\, \", \xNN), so no terminal escape and no
// undecodable byte reaches a terminal, a log or a JSON reader; a longer text
// ends in "...".
std::string MessageExcerpt(std::string_view text, std::size_t limit = 24);

// The length of the valid UTF-8 sequence that starts at text[pos] (1 to 4), or
// 0 when the byte there does not start one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos);

}  // namespace ostrevy
