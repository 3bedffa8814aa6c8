#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/Extended.h"

namespace ostrevy {

// The longest text that can be a number. No value of extended needs more
// characters than the exact decimal expansion of a value halfway between two
// subnormal numbers ("-0." and 16,446 digits); a longer text is not a number,
// so a token is never cut and read as another number.
constexpr std::size_t kMaxNumberTextLength = 20000;

// Parses a decimal number: optional leading spaces, sign, digits with an
// optional ".", optional exponent. Never throws. On failure `ok` is false and
// the result is the mantissa digits read so far taken as one whole number.
// A text whose value lies outside the range of extended is not a number, nor
// is a text longer than kMaxNumberTextLength.
// The value is the nearest extended to the text for any number of digits
// (correctly rounded, so the parse is monotone); "." is the decimal point
// whatever the locale.
extended ParseReal(std::string_view text, bool& ok);

// Fixed notation with exactly `decimals` decimals below 10^36, scientific
// notation from 10^36 up, "Nan", "+Inf", "-Inf"; padded on the left with
// blanks to `width` characters and never cut.
std::string FormatFixed(extended value, int width, int decimals);

// The text FormatFixed gives for e^logValue, also where e^logValue lies
// beyond the range of extended: there in scientific notation with the
// exponent as long as it needs ("1.2E+15000").
std::string FormatFixedExp(extended logValue, int width, int decimals);

// Decimal digits of `value`, padded on the left with blanks to `width`.
std::string FormatInteger(std::int32_t value, int width);

}  // namespace ostrevy
