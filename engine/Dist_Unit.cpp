#include "engine/Dist_Unit.h"

#include "engine/Faults.h"

namespace ostrevy {

// Every power is formed as exp((n - 1) ln(base)). Outside [a, b] the density
// is 0; at z = m both branches apply and the right one is kept (the two give
// n / (b - a) there).
extended TDistForm::TSPDensity(extended z, extended a, extended m, extended b, extended n) const {
  extended f = 0;
  if (z > a && z <= m) {
    const extended num = Checked(n * Exp(Checked(Checked(n - 1) * Ln(Checked(z - a)))));
    const extended den = Checked(Checked(b - a) * Exp(Checked(Checked(n - 1) * Ln(Checked(m - a)))));
    f = Div(num, den);
  }
  if (z >= m && z < b) {
    const extended num = Checked(n * Exp(Checked(Checked(n - 1) * Ln(Checked(b - z)))));
    const extended den = Checked(Checked(b - a) * Exp(Checked(Checked(n - 1) * Ln(Checked(b - m)))));
    f = Div(num, den);
  }
  return f;
}

}  // namespace ostrevy
