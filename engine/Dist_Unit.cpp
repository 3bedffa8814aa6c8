#include "engine/Dist_Unit.h"

#include <optional>

#include "engine/Faults.h"

namespace ostrevy {

namespace {

// n (num/den)^(n - 1) / (b - a) for one branch of the density, num <= den.
// The powers are formed as exp((n - 1) ln(base)) of numerator and denominator
// apart. Only when one of them leaves the range of extended (a very large
// power n on a wide support; the density itself stays below n / (b - a)) is
// the power of the quotient num/den formed instead.
extended Branch(extended num, extended den, extended b, extended a, extended n) {
  const extended e1 = Checked(Checked(n - 1) * Ln(num));
  const extended e2 = Checked(Checked(n - 1) * Ln(den));
  const std::optional<extended> p1 = FiniteExp(e1);
  const std::optional<extended> p2 = FiniteExp(e2);
  if (p1 && p2 && *p2 != 0) return Div(Checked(n * *p1), Checked(Checked(b - a) * *p2));
  const extended power = Exp(Checked(Checked(n - 1) * Ln(Div(num, den))));
  return Div(Checked(n * power), Checked(b - a));
}

}  // namespace

// Outside [a, b] the density is 0; at z = m both branches apply and the right
// one is kept (the two give n / (b - a) there).
extended TDistForm::TSPDensity(extended z, extended a, extended m, extended b, extended n) const {
  extended f = 0;
  if (z > a && z <= m) f = Branch(Checked(z - a), Checked(m - a), b, a, n);
  if (z >= m && z < b) f = Branch(Checked(b - z), Checked(b - m), b, a, n);
  return f;
}

}  // namespace ostrevy
