#include "engine/NearTies.h"

#include <cmath>

namespace ostrevy {
namespace {

constexpr extended u = 0x1p-64L;

// ln(num / den) where num = den + delta, all three differences of nearby
// values formed in extended: log1p of delta / den when the quotient is
// within a factor 1.5 of 1 (then the logarithm is small and carries a few
// units of its own last place), else the logarithm of the quotient (a few
// units of the last place of 1). err receives a bound on the error.
extended LnQuotient(extended num, extended den, extended delta, extended& err) {
  if (std::fabs(delta) <= den / 2) {
    const extended l = std::log1p(delta / den);
    err += 12 * u * std::fabs(l);
    return l;
  }
  const extended l = std::log(num / den);
  err += 4 * u * (1 + std::fabs(l));
  return l;
}

}  // namespace

void LogProductDifferences(StandardisedSample Z, std::int32_t lo, std::int32_t hi, extended Lower, extended Upper,
                           const std::vector<Threshold>& c, std::vector<extended>& diff, std::vector<extended>& err) {
  diff.assign(c.size(), 0);
  err.assign(c.size(), 0);
  for (std::size_t m = 1; m < c.size(); ++m) {
    // From (t, k) to (t2, k2), k <= k2, t <= t2:
    //   sum over k < i <= k2 of ln((Z[i] - Lower) / (t2 - Lower))
    //   - (k - lo + 1) ln((t2 - Lower) / (t - Lower))
    //   - sum over k < i <= k2 of ln((Upper - Z[i]) / (Upper - t))
    //   - (hi - k2) ln((Upper - t2) / (Upper - t)).
    const extended t = c[m - 1].t, t2 = c[m].t;
    const std::int32_t k = c[m - 1].k, k2 = c[m].k;
    extended step = 0, stepErr = 0, size = 0;
    std::int32_t terms = 0;
    auto add = [&](extended term) {
      step += term;
      size += std::fabs(term);
      ++terms;
    };
    const extended d2 = t2 - Lower, e1 = Upper - t;
    for (std::int32_t i = k + 1; i <= k2; ++i) {
      add(LnQuotient(Z[i] - Lower, d2, Z[i] - t2, stepErr));
      add(-LnQuotient(Upper - Z[i], e1, t - Z[i], stepErr));
    }
    const std::int32_t left = k - lo + 1, right = hi - k2;
    if (left > 0 && t2 != t) {
      extended e = 0;
      const extended l = LnQuotient(d2, t - Lower, t2 - t, e);
      add(-left * l);
      stepErr += left * e + u * std::fabs(left * l);
    }
    if (right > 0 && t2 != t) {
      extended e = 0;
      const extended l = LnQuotient(Upper - t2, e1, t - t2, e);
      add(-right * l);
      stepErr += right * e + u * std::fabs(right * l);
    }
    diff[m] = diff[m - 1] + step;
    // The terms' own errors, their summation, and the addition to diff.
    err[m] = err[m - 1] + 2 * (stepErr + (terms + 2) * u * size + u * std::fabs(diff[m]));
  }
}

std::vector<std::int32_t> StillOpen(const std::vector<extended>& diff, const std::vector<extended>& err,
                                    const std::vector<extended>& literal, bool largest, std::int32_t& best) {
  const std::int32_t n = static_cast<std::int32_t>(diff.size());
  best = 0;
  for (std::int32_t m = 1; m < n; ++m)
    if (largest ? diff[m] > diff[best] : diff[m] < diff[best]) best = m;
  // The sum formed afresh of candidate m lies within err[m] + literal[m] of
  // diff[m] (up to the common offset); the best's guaranteed value is reached
  // by the others only within the same reach.
  extended reach = largest ? diff[0] - err[0] - literal[0] : diff[0] + err[0] + literal[0];
  for (std::int32_t m = 1; m < n; ++m) {
    const extended w = err[m] + literal[m];
    reach = largest ? std::max(reach, diff[m] - w) : std::min(reach, diff[m] + w);
  }
  std::vector<std::int32_t> open;
  for (std::int32_t m = 0; m < n; ++m) {
    const extended w = err[m] + literal[m];
    if (largest ? diff[m] + w >= reach : diff[m] - w <= reach) open.push_back(m);
  }
  return open;
}

}  // namespace ostrevy
