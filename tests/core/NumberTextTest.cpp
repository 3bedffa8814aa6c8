#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>

#include "text/NumberText.h"

using ostrevy::extended;
using ostrevy::FormatFixed;
using ostrevy::FormatFixedExp;
using ostrevy::FormatInteger;
using ostrevy::ParseReal;

namespace {

struct ParseCase {
  const char* text;
  bool ok;
  extended value;
};

TEST(ParseReal, TableOfTexts) {
  const ParseCase cases[] = {
      {"12", true, 12.0L},
      {"-0.5", true, -0.5L},
      {"3.25E-2", true, 3.25e-2L},
      {"+7e3", true, 7000.0L},
      {"1.", true, 1.0L},
      {".5", true, 0.5L},
      {"   42", true, 42.0L},          // leading spaces are skipped
      {"0.01", true, 0.01L},           // nearest extended
      {"0.97", true, 0.97L},
      {"1234567890123456789", true, 1234567890123456789.0L},
      {"1.5x", false, 15.0L},          // digits read before the bad character
      {"abc", false, 0.0L},
      {"", false, 0.0L},
      {"   ", false, 0.0L},
      {"2,5", false, 2.0L},
      {"0.5 ", false, 5.0L},           // a trailing blank fails
      {"\t1", false, 0.0L},            // a tab is not skipped
      {"-", false, 0.0L},
      {"+", false, 0.0L},
      {"1e", false, 1.0L},             // exponent without digits
      {"2.5E+", false, 25.0L},
      {"-3.5e-x", false, 35.0L},
      {".", false, 0.0L},              // no digit at all
      {"e5", false, 0.0L},
      {"5;", false, 5.0L},
      {"1e5000", false, 1.0L},         // beyond the range of extended
      {"1e-5000", false, 1.0L},
      {"1e99999", false, 1.0L},
      {"1e-99999", false, 1.0L},
  };
  for (const auto& c : cases) {
    bool ok = !c.ok;
    const extended v = ParseReal(c.text, ok);
    EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
  }
}

TEST(ParseReal, LargeAndSmallExponentsStayClose) {
  bool ok = false;
  EXPECT_NEAR(static_cast<double>(ParseReal("1e300", ok) / 1e300L), 1.0, 1e-17);
  EXPECT_TRUE(ok);
  EXPECT_NEAR(static_cast<double>(ParseReal("2.5e-100", ok) / 2.5e-100L), 1.0, 1e-17);
  EXPECT_TRUE(ok);
  EXPECT_GT(ParseReal("1e4900", ok), 0);
  EXPECT_TRUE(ok);
}

struct FormatCase {
  extended value;
  int width;
  int decimals;
  const char* text;
};

TEST(FormatFixed, TableOfValues) {
  const FormatCase cases[] = {
      {0.5L, 10, 8, "0.50000000"},
      {-0.5L, 10, 8, "-0.50000000"},
      {12.5L, 10, 8, "12.50000000"},
      {-1234.56789L, 10, 8, "-1234.56789000"},
      {-0.000000001L, 10, 8, "-0.00000000"},
      {0.000000005L, 10, 8, "0.00000001"},
      {2.0L, 8, 2, "    2.00"},
      {0.0L, 8, 2, "    0.00"},
      {9.999999996L, 10, 8, "10.00000000"},
      {-0.0L, 10, 8, "-0.00000000"},
      {0.25L, 10, 8, "0.25000000"},
      {-3.2L, 10, 8, "-3.20000000"},
      {1.0L, 10, 0, "         1"},
      {0.125L, 4, 2, "0.13"},           // half up
      {123456789012345678901234.0L, 10, 2, "123456789012345679000000.00"},  // 18 significant digits
      {1e36L, 10, 8, " 1.0E+0036"},
      {-2.5e40L, 10, 8, "-2.5E+0040"},
      {1.96e36L, 10, 8, " 2.0E+0036"},
      {9.96e99L, 10, 8, " 1.0E+0100"},
      {1.5e36L, 12, 8, " 1.500E+0036"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFixed(c.value, c.width, c.decimals), c.text) << static_cast<double>(c.value);
  }
}

TEST(FormatFixed, SpecialValues) {
  EXPECT_EQ(FormatFixed(std::numeric_limits<extended>::quiet_NaN(), 10, 8), "       Nan");
  EXPECT_EQ(FormatFixed(std::numeric_limits<extended>::infinity(), 10, 8), "      +Inf");
  EXPECT_EQ(FormatFixed(-std::numeric_limits<extended>::infinity(), 3, 8), "-Inf");
}

TEST(FormatFixedExp, LikelihoodAcrossTheEndsOfExtended) {
  // Where e^x is an extended the text is FormatFixed's; beyond the top of the
  // range the same scientific notation goes on with a longer exponent, and
  // below the bottom the value shows as zero. Expected digits from e^x
  // formed in 400-bit arithmetic.
  const extended inRange[] = {-1e6L, -11400, -11355, -50, 0, 30, 83, 11000, 11356.52L, 11356.5234062941L};
  for (const extended x : inRange) {
    EXPECT_EQ(FormatFixedExp(x, 10, 8), FormatFixed(std::exp(x), 10, 8)) << static_cast<double>(x);
  }
  EXPECT_EQ(FormatFixedExp(-11400, 10, 8), "0.00000000");
  EXPECT_EQ(FormatFixedExp(11356.52L, 10, 8), " 1.2E+4932");
  const struct {
    extended x;
    int width;
    const char* text;
  } beyond[] = {
      {11356.53L, 10, " 1.2E+4932"},
      {11357, 10, " 1.9E+4932"},
      {20000, 10, " 7.8E+8685"},
      {20000, 20, " 7.75600472599E+8685"},
      {34538.776394910684L, 10, " 1.0E+15000"},  // 9.99999999999874e14999: the carry moves the exponent
      {34538.776394910684L, 20, " 9.99999999999E+14999"},
      {1e6L, 20, " 3.03321539680E+434294"},
      {123456789.125L, 20, " 1.86415014738E+53616602"},
  };
  for (const auto& c : beyond) {
    EXPECT_EQ(FormatFixedExp(c.x, c.width, 8), c.text) << static_cast<double>(c.x);
  }
}

TEST(FormatFixed, RoundsAfterEighteenSignificantDigits) {
  // 0.1 + ulp-scale noise disappears at 17 decimals; the second stage then
  // sees an exact 5 and rounds half up.
  EXPECT_EQ(FormatFixed(0.125L, 4, 2), "0.13");
  EXPECT_EQ(FormatFixed(-0.125L, 4, 2), "-0.13");
  // 2.675 is stored slightly below; at 18 digits it reads 2.67500000000000000.
  EXPECT_EQ(FormatFixed(2.675L, 4, 2), "2.68");
}

// A C locale whose decimal point is a comma, for the life of the object. The
// window's toolkit sets the user's locale at start-up, so the texts must not
// depend on it. Takes an installed locale where there is one, else builds a
// small one that defines only the numbers' punctuation.
class CommaLocale {
 public:
  CommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
      if (std::setlocale(LC_NUMERIC, name) && Active()) return;
    }
    char tmpl[] = "/tmp/ostrevy-locale-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir_ = tmpl;
    std::ofstream(dir_ + "/comma.src") << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\n"
                                          "END LC_NUMERIC\n";
    const std::string build = "localedef -c -i '" + dir_ + "/comma.src' -f ANSI_X3.4-1968 '" + dir_ +
                              "/xx_XX' >/dev/null 2>&1";
    if (std::system(build.c_str()) == -1) return;
    setenv("LOCPATH", dir_.c_str(), 1);
    std::setlocale(LC_NUMERIC, "xx_XX");
  }
  ~CommaLocale() {
    std::setlocale(LC_NUMERIC, "C");
    if (!dir_.empty()) {
      unsetenv("LOCPATH");
      std::filesystem::remove_all(dir_);
    }
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;
  static bool Active() { return std::localeconv()->decimal_point[0] == ','; }

 private:
  std::string dir_;
};

TEST(FormatFixed, DecimalCommaLocaleChangesNothing) {
  const CommaLocale comma;
  if (!CommaLocale::Active()) GTEST_SKIP() << "no locale with a decimal comma could be set";
  const FormatCase cases[] = {
      {0.5L, 10, 8, "0.50000000"},
      {-1234.56789L, 10, 8, "-1234.56789000"},
      {2.0L, 8, 2, "    2.00"},
      {9.999999996L, 10, 8, "10.00000000"},
      {1.5e36L, 12, 8, " 1.500E+0036"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFixed(c.value, c.width, c.decimals), c.text) << static_cast<double>(c.value);
  }
  bool ok = false;
  EXPECT_EQ(ParseReal("0.5", ok), 0.5L);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ParseReal("0,5", ok), 0.0L);
  EXPECT_FALSE(ok);
}

TEST(FormatInteger, Table) {
  EXPECT_EQ(FormatInteger(3, 3), "  3");
  EXPECT_EQ(FormatInteger(10000, 3), "10000");
  EXPECT_EQ(FormatInteger(0, 3), "  0");
  EXPECT_EQ(FormatInteger(-12, 5), "  -12");
}

}  // namespace

namespace {

// Texts of up to 19 digits whose scale stays within the exact powers of ten
// parse to the nearest extended, as the C library's correctly rounded
// conversion gives it.
TEST(ParseReal, RandomDecimalsParseToTheNearestValue) {
  std::mt19937_64 rng(7);
  for (int round = 0; round < 20000; ++round) {
    const int intDigits = static_cast<int>(rng() % 10);
    const int fracDigits = static_cast<int>(rng() % (19 - intDigits));
    std::string text;
    if (rng() % 2) text.push_back('-');
    for (int i = 0; i < intDigits; ++i) text.push_back(static_cast<char>('0' + rng() % 10));
    text.push_back('.');
    for (int i = 0; i < fracDigits; ++i) text.push_back(static_cast<char>('0' + rng() % 10));
    if (intDigits + fracDigits == 0) text += "0";
    const int exp = static_cast<int>(rng() % 17) - 8;
    if (rng() % 2) {
      text.push_back('e');
      text += std::to_string(exp);
    }
    bool ok = false;
    const extended v = ParseReal(text, ok);
    ASSERT_TRUE(ok) << text;
    ASSERT_EQ(v, std::strtold(text.c_str(), nullptr)) << text;
  }
}

// Arbitrary bytes: never a crash, and a success is always a finite value.
TEST(ParseReal, RandomBytesNeverCrash) {
  std::mt19937 rng(99);
  const std::string alphabet = "0123456789.eE+- x,";
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int len = static_cast<int>(rng() % 40);
    for (int i = 0; i < len; ++i)
      text.push_back(rng() % 8 == 0 ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()]);
    bool ok = false;
    const extended v = ParseReal(text, ok);
    if (ok) {
      ASSERT_TRUE(std::isfinite(v)) << text;
    }
  }
}

}  // namespace

namespace {

// Any number of digits and any scale: the nearest extended (as the C
// library's correctly rounded conversion gives it), so sorted texts stay
// sorted; a value beyond the range is not a number, however it is written.
TEST(ParseReal, LongTextsAreCorrectlyRoundedAndMonotone) {
  std::mt19937_64 rng(11);
  for (int round = 0; round < 5000; ++round) {
    std::string text = "0.";
    const int digits = 20 + static_cast<int>(rng() % 40);
    for (int i = 0; i < digits; ++i) text.push_back(static_cast<char>('0' + rng() % 10));
    text += "e" + std::to_string(static_cast<int>(rng() % 9000) - 4500);
    bool ok = false;
    const extended v = ParseReal(text, ok);
    ASSERT_TRUE(ok) << text;
    ASSERT_EQ(v, std::strtold(text.c_str(), nullptr)) << text;
  }
  // Two ascending 20-digit texts stay in order.
  bool ok1 = false, ok2 = false;
  const extended low = ParseReal("12345678901234567891", ok1);
  const extended high = ParseReal("12345678901234567892", ok2);
  EXPECT_TRUE(ok1 && ok2);
  EXPECT_LE(low, high);
  EXPECT_EQ(low, 12345678901234567891.0L);
  const std::string zeros(4998, '0');
  const struct {
    std::string text;
    bool ok;
  } cases[] = {
      {"0." + zeros + "1", false},           // 1e-4999: below the range
      {"1" + zeros + "0", false},            // 1e4999: above it
      {"0." + zeros.substr(0, 4000) + "1", true},  // 1e-4001
      {"-0." + zeros.substr(0, 4000) + "1e2", true},  // -1e-3999
      {"1e-4950", true},                     // subnormal
      {"1." + std::string(ostrevy::kMaxNumberTextLength - 2, '0'), true},  // the longest text
      {"1." + std::string(ostrevy::kMaxNumberTextLength - 1, '0'), false}, // one character longer
  };
  for (const auto& c : cases) {
    bool ok = !c.ok;
    const extended v = ParseReal(c.text, ok);
    EXPECT_EQ(ok, c.ok) << c.text.size();
    if (c.ok) {
      EXPECT_EQ(v, std::strtold(c.text.c_str(), nullptr));
    }
  }
}

}  // namespace

#include "text/FullPrecision.h"

namespace {

// A value written with 21 significant digits reads back as the same value,
// every bit of its 64-bit mantissa, at any scale (starts and exports are read
// back this way).
TEST(ParseReal, FullPrecisionTextsReadBackExactly) {
  std::mt19937_64 rng(21);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = rng() | (std::uint64_t{1} << 63);
    const int scale = static_cast<int>(rng() % 2000) - 1000 - 63;
    const extended value = std::ldexp(static_cast<extended>(bits), i % 2 == 0 ? scale : scale / 64);
    const std::string text = ostrevy::FullPrecisionText(value);
    bool ok = false;
    ASSERT_EQ(ParseReal(text, ok), value) << text;
    ASSERT_TRUE(ok);
  }
}

}  // namespace
