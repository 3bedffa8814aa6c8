#pragma once
// Branch-free double-precision logarithm of a proven error bound, for the
// screening loops (inlined, so that loops over it vectorise).
#include <bit>
#include <cstdint>

namespace ostrevy::screen {
// Internal linkage: the kernels are compiled once per instruction set, and each
// build inlines its own copy.
namespace {

// ln 2 in two parts: kLn2Hi has 32 significant bits, so k * kLn2Hi is exact
// for every exponent k of a double; |ln 2 - kLn2Hi - kLn2Lo| < 2^-85.
constexpr double kLn2Hi = 0x1.62e42feep-1;
constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;

// ln x for a positive normal double x, without branches so that loops over it
// vectorise. x = 2^k m with m in [sqrt(1/2), sqrt 2), and
// ln m = 2 atanh(s) = 2 (s + s^3/3 + ... + s^19/19 + ...), s = (m - 1)/(m + 1).
// Error analysis (ud = 2^-53): |s| <= 0.1716, s^2 <= 0.02944, so the series
// cut after s^19/19 leaves a relative error below s^20/(21 (1 - s^2)) < 0.22
// ud; m - 1 is exact, s carries at most 2 ud, the series' rounding adds below
// 0.5 ud to 1 + R (R <= 0.0102) and the final addition 1 ud: ln m within
// 3.5 ud relative, i.e. 1.22 ud absolute (|ln m| <= 0.3466). k kLn2Hi is
// exact, k kLn2Lo and the two last additions add below 0.35 ud + ud |result|.
// In all |ScreenLog(x) - ln x| < 1.6 ud + ud |ln x|.
inline double ScreenLog(double x) {
  constexpr std::uint64_t kOff = 0x3fe6a09e667f3bcdULL;  // the bits of sqrt(1/2)
  const std::uint64_t ix = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t tmp = ix - kOff;
  const std::uint64_t top = tmp >> 52;  // k modulo 4096
  const double m = std::bit_cast<double>(ix - (tmp & 0xfff0000000000000ULL));
  // k as a double: k + 2048 in [0, 4096) placed in the low bits of 2^52.
  const double k =
      std::bit_cast<double>(((top + 0x800) & 0xfff) | 0x4330000000000000ULL) - (0x1p52 + 2048.0);
  const double f = m - 1;
  const double s = f / (2 + f);
  const double z = s * s;
  double p = 1.0 / 19;
  p = p * z + 1.0 / 17;
  p = p * z + 1.0 / 15;
  p = p * z + 1.0 / 13;
  p = p * z + 1.0 / 11;
  p = p * z + 1.0 / 9;
  p = p * z + 1.0 / 7;
  p = p * z + 1.0 / 5;
  p = p * z + 1.0 / 3;
  const double s2 = 2 * s;
  const double lnm = s2 + s2 * (z * p);
  return k * kLn2Hi + (lnm + k * kLn2Lo);
}

}  // namespace
}  // namespace ostrevy::screen
