/*
 * Builds the sentences shown when a data file is refused. Text taken from the file or the user
 * passes through MessageExcerpt with a length limit before it joins a sentence. The functions only
 * return strings; throwing is left to the caller.
 */
#include "sample/DataFileMessages.h"

#include <cerrno>

#include "text/MessageText.h"

namespace ostrevy {

namespace {

// Paths are at most PATH_MAX bytes; tokens are quoted briefly, so a message
// never carries much of a file that was not meant to be read.
constexpr std::size_t kPathExcerpt = 4096;
constexpr std::size_t kTokenExcerpt = 24;
constexpr std::size_t kNameExcerpt = 64;

}  // namespace

// `code` is an errno value, which the caller must take before another system call can change it.
// The name appears only in the default case.
std::string SystemErrorMessage(int code, std::string_view name) {
  switch (code) {
    case ENOENT:
      return "File not found";
    case EACCES:
    case EPERM:
      return "File access denied";
    default:
      return SystemErrorText(code) + ": " + MessageExcerpt(name, kPathExcerpt);
  }
}

std::string InvalidNumberMessage(std::string_view where, std::string_view token) {
  return "Invalid numeric input (" + std::string(where) + ": \"" + MessageExcerpt(token, kTokenExcerpt) + "\")";
}

std::string InvalidNumberMessage(DataLine line, std::string_view token) {
  return InvalidNumberMessage("line " + std::to_string(line), token);
}

std::string NotTextMessage(DataLine line) { return "The data file is not text (line " + std::to_string(line) + ")"; }

std::string EmptyColumnMessage(std::string_view name) {
  return "Column " + MessageExcerpt(name, kNameExcerpt) + " holds no values";
}

std::string NoColumnMessage(std::string_view requested, const std::vector<std::string>& names) {
  std::string list;
  // The comma goes before a name, and only once the list has text, so none leads or trails.
  for (const auto& name : names) list += (list.empty() ? "" : ", ") + MessageExcerpt(name, kNameExcerpt);
  return "No column " + MessageExcerpt(requested, kNameExcerpt) + " (the columns: " + list + ")";
}

}  // namespace ostrevy
