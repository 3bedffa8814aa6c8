// Texts messages are made of: operating system errors in words, excerpts of
// outside text, JSON strings of any bytes, full-precision numbers.

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "cli/JsonText.h"
#include "text/FullPrecision.h"
#include "text/MessageText.h"

namespace {

using ostrevy::MessageExcerpt;

TEST(MessageText, SystemErrorsInWords) {
  EXPECT_EQ(ostrevy::SystemErrorText(EISDIR), "Is a directory");
  EXPECT_EQ(ostrevy::SystemErrorText(ELOOP), "Too many levels of symbolic links");
  EXPECT_EQ(ostrevy::SystemErrorText(ENOSPC), "No space left on device");
}

TEST(MessageText, ExcerptsAreShortAndEscaped) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string excerpt;
  } const cases[] = {
      {"2,5", 24, "2,5"},
      {"", 24, ""},
      {std::string(30, '7'), 24, std::string(24, '7') + "..."},
      {std::string(24, '7'), 24, std::string(24, '7')},
      {"a\x1b[2Jb", 24, "a\\x1B[2Jb"},                   // a terminal escape
      {"q\"\\\x7f", 24, "q\\\"\\\\\\x7F"},               // quote, backslash, DEL
      {"\xc2\x9b" "31m", 24, "\\xC2\\x9B31m"},             // a C1 control in UTF-8
      {std::string("\xff\xfe" "1\x00" "0", 5), 24, "\\xFF\\xFE1\\x000"},  // UTF-16 and NUL
      {"caf\xc3\xa9", 24, "caf\xc3\xa9"},                // UTF-8 kept
      {"\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", 2, "\xe2\x82\xac\xe2\x82\xac..."},  // cut by characters
      {"\xed\xa0\x80", 24, "\\xED\\xA0\\x80"},             // a surrogate is not UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.excerpt);
    EXPECT_EQ(MessageExcerpt(c.text, c.limit), c.excerpt);
  }
}

TEST(JsonText, StringsOfAnyBytesAreValidJson) {
  struct Case {
    std::string text;
    std::string json;
  } const cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c\td", "\"a\\\"b\\\\c\\u0009d\""},
      {"caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
      {"caf\xe9", "\"caf\\ufffd\""},                  // Latin-1
      {"\xc3", "\"\\ufffd\""},                         // cut sequence
      {"\xc0\xaf", "\"\\ufffd\\ufffd\""},             // overlong
      {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},  // above U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(ostrevy::JsonString(c.text), c.json);
}

// The same digits as "%.21Lg" in the C locale, and "." under any locale.
TEST(FullPrecision, AsPrintfWritesItInTheCLocale) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-4940, 4920);
  for (int i = 0; i < 2000; ++i) {
    const ostrevy::extended value = std::ldexp(static_cast<ostrevy::extended>(mantissa(rng)), exponent(rng) * 3);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.21Lg", value);
    ASSERT_EQ(ostrevy::FullPrecisionText(value), expected);
  }
  for (const ostrevy::extended value : {0.0L, -0.0L, 1.0L, 0.5L, 1e-4950L, 1e4932L}) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.21Lg", value);
    EXPECT_EQ(ostrevy::FullPrecisionText(value), expected);
  }
}

// The shortest text that reads back: every value back bit for bit, and the
// cases written out as short as they go.
TEST(ShortestText, ReadsBackAndIsShort) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-4940, 4920);
  const auto readsBack = [](ostrevy::extended value) {
    const std::string text = ostrevy::ShortestText(value);
    EXPECT_EQ(std::strtold(text.c_str(), nullptr), value) << text;
  };
  for (int i = 0; i < 2000; ++i) {
    readsBack(std::ldexp(static_cast<ostrevy::extended>(mantissa(rng)), exponent(rng) * 3));
    readsBack(static_cast<ostrevy::extended>(mantissa(rng)) / 3);  // 64-bit mantissas in full
  }
  const struct {
    ostrevy::extended value;
    const char* text;
  } cases[] = {{0.5L, "0.5"}, {-2, "-2"}, {548.25L, "548.25"}, {0.1L, "0.1"}, {1e-30L, "1e-30"},
               {std::numeric_limits<ostrevy::extended>::infinity(), "inf"},
               {-std::numeric_limits<ostrevy::extended>::infinity(), "-inf"}};
  for (const auto& c : cases) EXPECT_EQ(ostrevy::ShortestText(c.value), c.text);
}

}  // namespace

