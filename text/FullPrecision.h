#pragma once
#include <string>

#include "text/Extended.h"

namespace ostrevy {

// A value with 21 significant digits (as "%.21Lg" in the C locale writes it),
// enough to give back the same 64-bit mantissa when read again. The decimal
// point is "." whatever the program's locale: these texts are read back.
std::string FullPrecisionText(extended value);

}  // namespace ostrevy
