#include "text/NumberText.h"

#include <locale.h>
#include <stdlib.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace ostrevy {

namespace {

// Powers of ten that are exact in extended (10^27 = 2^27 * 5^27, 5^27 < 2^64).
constexpr int kExactPow10 = 27;

const std::array<extended, kExactPow10 + 1>& ExactPowersOfTen() {
  static const std::array<extended, kExactPow10 + 1> table = [] {
    std::array<extended, kExactPow10 + 1> t{};
    extended p = 1;
    for (int i = 0; i <= kExactPow10; ++i) {
      t[i] = p;
      p *= 10;
    }
    return t;
  }();
  return table;
}

// acc * 10^k for |k| <= 27: acc (below 2^64) and 10^|k| are exact, so one
// rounding gives the nearest extended.
extended ScaleByPowerOfTen(extended acc, long k) {
  const auto& pow10 = ExactPowersOfTen();
  return k >= 0 ? acc * pow10[static_cast<std::size_t>(k)] : acc / pow10[static_cast<std::size_t>(-k)];
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The nearest extended to a magnitude written as digits, an optional "." and
// an optional exponent (already checked), by strtold in the C locale.
extended CorrectlyRounded(std::string_view digits) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const std::string text(digits);
  return strtold_l(text.c_str(), nullptr, c);
}

// A magnitude as decimal digits with the position of the decimal point:
// value = 0.d1d2d3... * 10^intLen.
struct DecimalDigits {
  std::string digits;
  int intLen = 0;
};

// First stage: 18 significant digits, or 17 decimal places below 10.
// std::to_chars writes "." whatever the C locale says (the window's toolkit
// sets the user's locale at start-up, where the decimal point may be ",").
DecimalDigits EighteenDigits(extended magnitude) {
  char buf[128];
  DecimalDigits d;
  if (magnitude < 10) {
    const auto end = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, 17).ptr;
    std::string s(buf, end);
    const auto dot = s.find('.');
    d.digits = s.substr(0, dot) + s.substr(dot + 1);
    d.intLen = static_cast<int>(dot);
  } else {
    const auto end = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 17).ptr;
    std::string s(buf, end);
    const auto e = s.find('e');
    d.digits = s.substr(0, 1) + s.substr(2, e - 2);
    d.intLen = std::stoi(s.substr(e + 1)) + 1;
  }
  return d;
}

// Keeps `keep` digits of `digits`, rounding half up from the digit after them;
// returns true when the carry ran out of the top (digits then "100...").
bool RoundHalfUp(std::string& digits, std::size_t keep) {
  if (digits.size() < keep) digits.append(keep - digits.size(), '0');
  const bool up = digits.size() > keep && digits[keep] >= '5';
  digits.resize(keep);
  if (!up) return false;
  for (std::size_t i = keep; i-- > 0;) {
    if (digits[i] == '9') {
      digits[i] = '0';
    } else {
      ++digits[i];
      return false;
    }
  }
  digits.insert(digits.begin(), '1');
  return true;
}

std::string PadLeft(std::string text, int width) {
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

// Scientific notation of 0.d1d2d3... * 10^(intLen + shift) with width - 8
// significant digits (2 to 18), rounded half up.
std::string Scientific(DecimalDigits d, std::int64_t shift, bool negative, int width) {
  int k = width - 8;
  if (k < 2) k = 2;
  if (k > 18) k = 18;
  std::int64_t exponent = d.intLen - 1 + shift;
  if (RoundHalfUp(d.digits, static_cast<std::size_t>(k))) {
    d.digits.resize(static_cast<std::size_t>(k));
    ++exponent;
  }
  char exp[32];
  std::snprintf(exp, sizeof exp, "E%c%04lld", exponent < 0 ? '-' : '+',
                static_cast<long long>(exponent < 0 ? -exponent : exponent));
  std::string sci(1, negative ? '-' : ' ');
  sci += d.digits.substr(0, 1) + "." + d.digits.substr(1) + exp;
  return PadLeft(sci, width);
}

}  // namespace

extended ParseReal(std::string_view text, bool& ok) {
  ok = false;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i == n) return 0;
  const std::size_t numberStart = i;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
    if (i == n) return 0;
  }
  // acc holds the mantissa's digits as one whole number; it is exact while
  // it has at most 19 digits from the first nonzero one (below 2^64).
  extended acc = 0;
  long exponent = 0;
  bool anyDigit = false;
  bool anyNonZero = false;
  long significant = 0;  // digits from the first nonzero one on
  const auto take = [&](char c) {
    acc = acc * 10 + (c - '0');
    anyDigit = true;
    if (c != '0') anyNonZero = true;
    if (anyNonZero) ++significant;
  };
  while (i < n && IsDigit(text[i])) take(text[i++]);
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) {
      take(text[i++]);
      --exponent;
    }
  }
  // A mantissa without any digit ("." or "e5") is not a number.
  if (!anyDigit) return acc;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool expNegative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      expNegative = text[i] == '-';
      ++i;
    }
    if (i == n || !IsDigit(text[i])) return acc;
    long e = 0;
    while (i < n && IsDigit(text[i])) {
      if (e < 1000000) e = e * 10 + (text[i] - '0');  // far beyond any range
      ++i;
    }
    exponent += expNegative ? -e : e;
  }
  if (i != n || n > kMaxNumberTextLength) return acc;
  extended value = 0;
  if (significant <= 19 && exponent >= -kExactPow10 && exponent <= kExactPow10) {
    value = ScaleByPowerOfTen(acc, exponent);
  } else {
    // More digits or a farther scale: the C library's conversion, correctly
    // rounded for any number of digits (so sorted texts stay sorted), read in
    // the C locale whatever the program's locale is.
    value = CorrectlyRounded(text.substr(numberStart + (text[numberStart] == '+' || text[numberStart] == '-')));
  }
  // A value outside the range of extended is not a number.
  if (!std::isfinite(value) || (value == 0 && anyNonZero)) return acc;
  ok = true;
  return negative ? -value : value;
}

std::string FormatFixed(extended value, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  if (std::isnan(value)) return PadLeft("Nan", width);
  if (std::isinf(value)) return PadLeft(value > 0 ? "+Inf" : "-Inf", width);
  const bool negative = std::signbit(value);
  const extended magnitude = std::fabs(value);
  std::string text = negative ? "-" : "";
  DecimalDigits d = EighteenDigits(magnitude);

  if (magnitude >= 1e36L) return Scientific(d, 0, negative, width);

  // Digits up to the last shown decimal, rounded half up from the rest. The
  // integer part always holds at least one digit here (intLen >= 1).
  const int keep = d.intLen + decimals;
  if (RoundHalfUp(d.digits, static_cast<std::size_t>(keep))) ++d.intLen;
  std::string intPart = d.digits.substr(0, static_cast<std::size_t>(d.intLen));
  const std::size_t firstNonZero = intPart.find_first_not_of('0');
  intPart = firstNonZero == std::string::npos ? "0" : intPart.substr(firstNonZero);
  text += intPart;
  if (decimals > 0) {
    std::string frac = d.digits.substr(static_cast<std::size_t>(d.intLen));
    frac.resize(static_cast<std::size_t>(decimals), '0');
    text += "." + frac;
  }
  return PadLeft(text, width);
}

std::string FormatInteger(std::int32_t value, int width) { return PadLeft(std::to_string(value), width); }

std::string FormatFixedExp(extended logValue, int width, int decimals) {
  const extended value = std::exp(logValue);
  if (std::isfinite(value) || !std::isfinite(logValue)) return FormatFixed(value, width, decimals);
  // e^logValue = e^r * 10^E with E = floor(logValue / ln 10) and r in
  // [0, ln 10): r is formed with one rounding from ln 10 carried to 128 bits
  // (the nearest extended plus the rest), so e^r keeps nearly every digit
  // that logValue itself holds.
  const extended ln10 = 0x9.35d8dddaaa8ac17p-2L;   // the nearest extended to ln 10
  const extended ln10Rest = -1.8347406626957372105e-20L;  // ln 10 minus that
  std::int64_t e10 = static_cast<std::int64_t>(std::floor(logValue / ln10));
  extended r = 0;
  for (int step = 0; step < 3; ++step) {
    const extended e = static_cast<extended>(e10);
    r = std::fma(-e, ln10, logValue) - e * ln10Rest;
    if (r < 0) {
      --e10;
    } else if (r >= ln10) {
      ++e10;
    } else {
      break;
    }
  }
  return Scientific(EighteenDigits(std::exp(r)), e10, false, width);
}

}  // namespace ostrevy
