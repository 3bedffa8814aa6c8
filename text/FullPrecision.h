#pragma once
#include <string>

#include "text/Extended.h"

namespace ostrevy {

// A value with 21 significant digits (as "%.21Lg" in the C locale writes it),
// enough to give back the same 64-bit mantissa when read again. The decimal
// point is "." whatever the program's locale: these texts are read back.
std::string FullPrecisionText(extended value);

// The shortest text that reads back as the same value (std::to_chars
// without a precision; "inf", "-inf", "nan" for the others), with "." as the
// decimal point whatever the locale.
std::string ShortestText(extended value);

}  // namespace ostrevy
