#pragma once
#include <cstdint>
#include <limits>

namespace ostrevy {

// Every real value of the program is an 80-bit x87 extended-precision number.
using extended = long double;
static_assert(std::numeric_limits<extended>::digits == 64,
              "extended must be the 80-bit x87 format (64-bit mantissa)");

}  // namespace ostrevy
