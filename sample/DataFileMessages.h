#pragma once
// The texts with which a data file is refused, shared by the ordered data
// file's reader and the reading of delimited text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sample/SampleStore.h"

namespace ostrevy {

// An operating system's error while opening or reading the data file `name`
// ("standard input" for a stream): "File not found" and "File access denied"
// as they are, every other error in words with the name it concerns
// ("Is a directory: data/"), the name with control characters escaped.
std::string SystemErrorMessage(int code, std::string_view name);

// `Invalid numeric input (line 3: "2,5")`, `where` being "line 3" or
// "line 4, column 2"; the token quoted as a short excerpt, control
// characters and bytes that are not UTF-8 escaped.
std::string InvalidNumberMessage(std::string_view where, std::string_view token);
std::string InvalidNumberMessage(DataLine line, std::string_view token);

// "The data file is not text (line N)": a NUL byte on line N (binary data,
// UTF-16 without a byte-order mark).
std::string NotTextMessage(DataLine line);

// "Column Hours holds no values"; "No column Cost (the columns: Task, Hours)".
// Names come from the file (or the user), so they are quoted as excerpts.
std::string EmptyColumnMessage(std::string_view name);
std::string NoColumnMessage(std::string_view requested, const std::vector<std::string>& names);

}  // namespace ostrevy
