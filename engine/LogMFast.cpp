// MaxLogM and MinLogM without forming every candidate's sum afresh.
//
// With the bounds fixed, the log product at the threshold Z[r] is
//   sum_{i<r} ln(Z[i] - Lower) - (r - lo) ln(Z[r] - Lower)
//   + sum_{i>r} ln(Upper - Z[i]) - (hi - r) ln(Upper - Z[r]),
// so running sums of the logarithms give every candidate in O(s) logarithms.
// These screening values differ from the candidate-by-candidate sums by
// rounding only, within a bound computed for each candidate. Every candidate
// that could still be the winner under that bound is then formed afresh, term
// by term as LogM / LogMAt form it, and compared in the original order with
// the original strict comparisons. So the winner, its index and the returned
// value are exactly those of the candidate-by-candidate form.
#include "engine/LogMFast.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "engine/Literal.h"
#include "engine/NearTies.h"
#include "engine/WorkCancel.h"

namespace ostrevy {
namespace {

constexpr extended kLn2 = 0.693147180559945309417232121458176568L;

// The block of logarithms whose sums in extended NarrowSum starts from.
constexpr std::int32_t kSumBlock = 256;

// ln x in double precision for the screening, for any positive finite x
// (false for 0, a negative value, NaN or an infinity, which fault: such a
// sample takes the candidate-by-candidate path). The error of l is at most
// about 2^-52 (1 + |ln x|); the screening bound allows four times that.
inline bool ScreenLn(extended x, double& l) {
  if (x >= 0x1p-1000L && x <= 0x1p1000L) {
    l = std::log(static_cast<double>(x));
    return true;
  }
  if (!(x > 0 && x <= std::numeric_limits<extended>::max())) return false;
  int e = 0;
  const extended m = std::frexp(x, &e);
  l = static_cast<double>(std::log(static_cast<double>(m)) + static_cast<extended>(e) * kLn2);
  return true;
}

// The widest spread of the logarithms of one side's distances (and of the
// thresholds they are divided by) for which the sums formed afresh are
// proven free of faults: every quotient of two of them then lies within
// 2^+-15870, a normal extended number, so no term of those sums can
// overflow, underflow or fault. Distances in [2^-1000, 2^1000] always
// qualify; wider ranges (a value such as 1e-2500 beside ordinary ones) are
// screened all the same as long as their spread stays below this.
constexpr double kMaxLogSpread = 11000;

// Tracks the smallest and largest logarithm of one side.
struct LogSpread {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void Add(double l) {
    low = std::min(low, l);
    high = std::max(high, l);
  }
  bool Narrow() const { return !(high - low > kMaxLogSpread); }
};

// Factor c_n of the per-candidate bound (mag + n) * c_n on
// |screening value - candidate-by-candidate value|, where n is the number of
// sample values and mag the sum of the magnitudes of the logarithms that make
// up the screening value (which also bounds the sum of the terms' magnitudes).
//   screening logarithms:                  eta (n + mag),  eta = 2^-50
//   screening sums and products in double: (n + 4) ud mag, ud = 2^-53
//   the sum formed afresh in extended:     (n + 4) u mag + 1.01 n u, u = 2^-64
//                                          (quotient rounding, ln to 2 ulp, summation)
// The total is below (eta + (n + 4) (ud + u)) (mag + n); the factor 2 covers
// the rounding of the bound itself and of the screening comparisons.
double BoundFactor(std::int32_t n) {
  constexpr double ud = 0x1p-53;
  constexpr double u = 0x1p-64;
  constexpr double eta = 0x1p-49;
  return 2 * (eta + (static_cast<double>(n) + 4) * (ud + u));
}

// The sum of LogM (threshold Z[r], left lo..r-1, right r+1..hi) or LogMAt
// (threshold M, left lo..k, right k+1..hi) on a screened sample, where no term
// can fault (ScreenLn's range): the same operations in the same order without
// the checks, hence the same value.
extended PlainSum(StandardisedSample z, std::int32_t lo, std::int32_t leftEnd, std::int32_t rightBegin, std::int32_t hi,
                  extended threshold, extended Lower, extended Upper) {
  return LogProduct(ProvenMode{}, z, lo, leftEnd, rightBegin, hi, threshold, Lower, Upper);
}

}  // namespace

// Bounds on the bracket limit of the pair (k, j) (UpperLimitOfPair, absolute
// indices, cnt values) when the vector screening could not bound it because
// 1 - d is small: there 1 - d = -expm1(p ln r) and ln r = log1p(-y),
// y = (z_j - z_k) / (z_j - a), keep their relative accuracy. The bounds hold
// for the exact limit and for the one formed in extended:
//   y within 1.1 ud relative (two extended differences, a quotient, the
//   conversion); log1p within 2 ud, and y's error grows by at most
//   kappa = y / ((1 - y) |ln(1 - y)|) in ln r; p and the product 2.1 ud more.
//   Formed in extended, ln r carries 3.01 u absolute from its argument and 2 u
//   relative from logl, p x another 2 u relative.
//   d = e^x: expl within 2 u, and 1 - d formed exactly (d >= 1/2) or within
//   u; expm1 within 2.5 ud here.
//   v = z_k + (z_j - z_k) / (1 - d) falls as 1 - d grows. In extended its
//   numerator z_j - d z_k carries u (|z_j| + 2 |z_k|), the quotient u |v|;
//   here z_k, z_j - z_k, the quotient and the sum ud each.
// False when the pair lies outside what these bounds cover (the caller then
// forms it).
bool BoundPairLimit(StandardisedSample Z, std::int32_t k, std::int32_t j, std::int32_t cnt, extended a, double& lo,
                    double& hi) {
  constexpr double ud = screen::kUd;
  constexpr double u = 0x1p-64;
  const extended zk = Z[k], zj = Z[j];
  const extended delta = zj - zk;
  const extended dj = zj - a;
  if (!(delta > 0) || !(zk - a > 0) || !(dj > 0)) return false;
  const double y = static_cast<double>(delta / dj);
  if (!(y > 0 && y < 1)) return false;
  const double lnr = std::log1p(-y);
  if (!(lnr < 0)) return false;
  const double kappa = y / ((1 - y) * -lnr);
  const double p = static_cast<double>(k) / static_cast<double>(cnt - k);
  const double x = p * lnr;
  const double ex = std::fabs(x) * (1.01 * kappa * 1.1 * ud + 2 * ud + 2.1 * ud + 4.1 * u) + 3.05 * p * u;
  const double xlo = x - ex, xhi = x + ex;
  if (!(xhi < 0) || !(xlo >= -700)) return false;
  const double omlo = -std::expm1(xhi) * (1 - 3 * ud) * (1 - 1.1 * u) - 2.1 * u;
  const double omhi = -std::expm1(xlo) * (1 + 3 * ud) * (1 + 1.1 * u) + 2.1 * u;
  if (!(omlo >= 0x1p-900) || !(omhi >= omlo)) return false;
  const double dd = static_cast<double>(delta);
  const double zkd = static_cast<double>(zk);
  const double qlo = dd / omhi * (1 - 3 * ud), qhi = dd / omlo * (1 + 3 * ud);
  const double big = std::fabs(zkd) + std::fabs(qhi);
  const double w = 1.01 * ud * std::fabs(zkd) + 1.01 * ud * big +
                   1.01 * u * (2 * std::fabs(zkd) + std::fabs(static_cast<double>(zj))) / omlo + 2 * u * big;
  lo = (zkd + qlo) - w;
  hi = (zkd + qhi) + w;
  return std::isfinite(lo) && std::isfinite(hi) && std::fabs(lo) <= 0x1p1000 && std::fabs(hi) <= 0x1p1000;
}

// ---- LowerBoundSums ----

LowerBoundSums::LowerBoundSums(StandardisedSample z, std::int32_t lo, std::int32_t hi, extended Lower) {
  Reset(z, lo, hi, Lower);
}

void LowerBoundSums::Reset(StandardisedSample z, std::int32_t lo, std::int32_t hi, extended Lower) {
  z_ = z;
  lo_ = lo;
  hi_ = hi;
  partners_ = false;
  tail_.valid = false;
  const std::int32_t n = hi - lo + 1;
  if (n > 0) {
    const StandardisedSample Z = z;
    for (auto* v : {&lnLeft_, &left_, &leftMag_, &dRight_}) v->resize(n);
    // The running sums over the right logarithms want zeros past n, and room
    // for Padded(n) sums (formed where the screening values go).
    lnRight_.assign(screen::Padded(n), 0.0);
    for (auto* v : {&value_, &bound_}) v->resize(screen::Padded(n));
    if (keepLeftSums_) {
      sumLeft_.resize(n + 1);
      magLeft_.resize(n + 1);
    }
    split_.Reset(&Z[lo], n);
    // Equal neighbours give bitwise equal log products (the terms between
    // them are ln 1 = 0), so only the first index of a run can win. The
    // zeros are those of fresh storage (kept while no tie was written).
    if (penaltyTies_ || penalty_.size() != static_cast<std::size_t>(n)) {
      ZeroedVector<double>().swap(penalty_);
      penalty_.resize(n);
    }
    penaltyTies_ = false;
    for (std::int32_t j = 1; j < n; ++j)
      if (!(Z[lo + j] != Z[lo + j - 1])) {
        penalty_[j] = -std::numeric_limits<double>::infinity();
        penaltyTies_ = true;
      }
  }
  SetLower(Lower);
}

void LowerBoundSums::SetLower(extended Lower) {
  lower_ = Lower;
  tailUsed_ = false;
  leftExtReady_ = false;
  rightExtReady_ = false;
  screenable_ = false;
  prepared_ = false;
  partial_ = false;
  valuesValid_ = false;
  const std::int32_t n = hi_ - lo_ + 1;
  if (n <= 0) return;
  const StandardisedSample Z = z_;
  double lh = 0, ll = 0;
  leftDistances_ = split_.exact && screen::Split(Lower, lh, ll) &&
                   screen::DistanceLogs(split_, n, lh, ll, false, dRight_.data(), lnLeft_.data());
  if (!leftDistances_) {
    LogSpread spread;
    for (std::int32_t j = 0; j < n; ++j) {
      if (!ScreenLn(Z[lo_ + j] - Lower, lnLeft_[j])) return;
      spread.Add(lnLeft_[j]);
    }
    if (!spread.Narrow()) return;
  }
  // The running sums, kept as arrays only when asked for (the same
  // additions either way).
  double sum = 0, mag = 0;
  if (keepLeftSums_) {
    sumLeft_[0] = 0;
    magLeft_[0] = 0;
  }
  for (std::int32_t j = 0; j < n; ++j) {
    const double l = lnLeft_[j];
    left_[j] = sum - static_cast<double>(j) * l;
    leftMag_[j] = mag + static_cast<double>(j) * std::fabs(l);
    sum = sum + l;
    mag = mag + std::fabs(l);
    if (keepLeftSums_) {
      sumLeft_[j + 1] = sum;
      magLeft_[j + 1] = mag;
    }
  }
  screenable_ = true;
}

extended LowerBoundSums::UpperBoundLimit() const {
  const StandardisedSample g = z_;
  const std::int32_t n = hi_ - lo_ + 1;
  if (!screenable_ || !leftDistances_ || lo_ != 1 || n < 2) return UpperBoundLimitOf(g, lo_, hi_, lower_);
  const StandardisedSample Z = g;
  if (!partners_) {
    partners_ = true;
    partner_.resize(n);
    std::int32_t j = 0;
    for (std::int32_t k = 0; k < n; ++k) {
      if (j < k + 1) j = k + 1;
      while (j < n - 1 && Z[lo_ + j] == Z[lo_ + k]) ++j;
      partner_[k] = (j < n && Z[lo_ + j] != Z[lo_ + k]) ? j : -1;
    }
  }
  // The pairs' bounds go into the per-candidate screening arrays (s doubles
  // each) unless they hold a screening still to be read: the search asks for
  // the limit right after setting a lower bound, when they hold none.
  double* limitLow = value_.data();
  double* limitHigh = bound_.data();
  if (valuesValid_) {
    limitLow_.resize(n);
    limitHigh_.resize(n);
    limitLow = limitLow_.data();
    limitHigh = limitHigh_.data();
  }
  screen::UpperLimitScreen(split_, lnLeft_.data(), partner_.data(), n, lo_, n, limitLow, limitHigh);
  // Pairs the vector screening left open: bounds through log1p and expm1.
  for (std::int32_t k = 0; k + 1 < n; ++k)
    if (partner_[k] >= 0 && limitHigh[k] == std::numeric_limits<double>::infinity()) {
      double vlo = 0, vhi = 0;
      if (BoundPairLimit(g, lo_ + k, lo_ + partner_[k], n, lower_, vlo, vhi)) {
        limitLow[k] = vlo;
        limitHigh[k] = vhi;
      }
    }
  double floor = -std::numeric_limits<double>::infinity();
  for (std::int32_t k = 0; k + 1 < n; ++k) floor = std::max(floor, limitLow[k]);
  // Pairs whose limit lies surely below another's cannot give the largest;
  // the others are formed as the plain loop forms them, in its order (so the
  // first fault, if any, is its first fault).
  bool found = false;
  extended best = 0;
  for (std::int32_t k = 0; k + 1 < n; ++k) {
    if (partner_[k] < 0 || !(limitHigh[k] >= floor)) continue;
    const extended v = UpperLimitOfPair(g, lo_ + k, lo_ + partner_[k], n, lower_);
    if (!found || best < v) {
      best = v;
      found = true;
    }
  }
  if (!found) return UpperBoundLimitOf(g, lo_, hi_, lower_);  // no pair: the refusal
  return best;
}

bool LowerBoundSums::PrepareUpper(extended Upper) const {
  if (!screenable_) return false;
  if (prepared_ && upper_ == Upper && !partial_) return true;
  prepared_ = false;
  rightExtReady_ = false;
  partial_ = false;
  valuesValid_ = false;
  tailUsed_ = false;
  const std::int32_t n = hi_ - lo_ + 1;
  double uh = 0, ul = 0;
  distances_ = split_.exact && screen::Split(Upper, uh, ul) &&
               screen::DistanceLogs(split_, n, uh, ul, true, dRight_.data(), lnRight_.data());
  if (!distances_) {
    const StandardisedSample Z = z_;
    LogSpread spread;
    for (std::int32_t j = 0; j < n; ++j) {
      if (!ScreenLn(Upper - Z[lo_ + j], lnRight_[j])) return false;
      spread.Add(lnRight_[j]);
    }
    if (!spread.Narrow()) return false;
  }
  upper_ = Upper;
  prepared_ = true;
  return true;
}

double LowerBoundSums::ScreenEvery(extended Upper) const {
  const std::int32_t n = hi_ - lo_ + 1;
  screen::SuffixSums(lnRight_.data(), n, value_.data(), bound_.data());
  const double floor = screen::CandidateValues(left_.data(), leftMag_.data(), value_.data(), bound_.data(),
                                               lnRight_.data(), penalty_.data(), n, BoundFactor(n),
                                               value_.data(), bound_.data());
  valuesValid_ = true;
  valuesUpper_ = Upper;
  valuesFirst_ = 0;
  valuesLast_ = n - 1;
  return floor;
}

LowerBoundSums::Enclosure LowerBoundSums::EncloseMaxLogM(extended Upper) const {
  Enclosure e;
  auto literal = [&] {
    e.low = e.high = LiteralMaxLogM(z_, lo_, hi_, lower_, Upper, e.R);
    e.exact = true;
    return e;
  };
  if (!PrepareUpper(Upper)) return literal();
  const StandardisedSample Z = z_;
  const std::int32_t n = hi_ - lo_ + 1;

  // Screening values of the candidates: no candidate whose value plus bound
  // falls below the best guaranteed value can win. The suffix sums of the
  // right logarithms and of their magnitudes are formed in value_ and
  // bound_, which the values and bounds then replace (two arrays of s
  // doubles fewer than keeping the sums).
  const double floor = ScreenEvery(Upper);
  std::int32_t first = n;
  const std::int32_t count =
      screen::CountNear(value_.data(), bound_.data(), penalty_.data(), n, floor, first);

  // A single candidate left is the winner; its sum lies within its bound of
  // the screening value (twice the bound, for the rounding of the ends).
  if (count == 1) {
    e.R = lo_ + first;
    const extended v = value_[first];
    const extended w = 2 * static_cast<extended>(bound_[first]);
    e.low = v - w;
    e.high = v + w;
    e.exact = false;
    return e;
  }

  // Several candidates left. When they are few, narrower bounds on each
  // (O(n) each, in double logarithms summed in extended) may leave one.
  auto& near = near_;
  near.clear();
  // CountNear counted them with the same test: the walk ends at the last.
  for (std::int32_t j = first; j < n && static_cast<std::int32_t>(near.size()) < count; ++j)
    if ((value_[j] + bound_[j]) + penalty_[j] >= floor) near.push_back(j);
  // MaxLogM forms the winner's sum itself: when the sums formed afresh would
  // decide (few candidates), the comparison in relative terms needs to hold
  // only against their rounding.
  if (IsolateRelative(e, valueOnly_ && static_cast<std::int32_t>(near.size()) <= maxLiteral_)) return e;
  if (NarrowToOne(e)) return e;
  if (StopAtSeveral()) {
    stopped_ = Stopped::Full;
    return e;
  }
  return DecideNear(Upper);
}

bool LowerBoundSums::StopAtSeveral() const { return stopAtSeveral_ && !several_.offset.empty(); }

LowerBoundSums::Enclosure LowerBoundSums::DecideNear(extended Upper) const {
  const StandardisedSample Z = z_;
  const std::int32_t n = hi_ - lo_ + 1;
  auto& near = near_;
  Enclosure e;

  // Too many near-tied candidates to form each afresh: the differences
  // between neighbours decide (ties to the first), unless they leave few
  // enough open.
  if (static_cast<std::int32_t>(near.size()) > maxLiteral_) {
    std::vector<Threshold> c(near.size());
    std::vector<extended> literal(near.size());
    const double factor = BoundFactor(n);
    for (std::size_t i = 0; i < near.size(); ++i) {
      c[i] = {Z[lo_ + near[i]], lo_ + near[i]};
      // The rounding of the sum formed afresh: (n + 4) u mag + 1.01 n u,
      // below the screening bound's share of it.
      literal[i] = 0x1p-64L * (n + 4) * (static_cast<extended>(bound_[near[i]]) / factor) * 2;
    }
    std::vector<extended> diff, err;
    LogProductDifferences(z_, lo_, hi_, lower_, Upper, c, diff, err);
    std::int32_t best = 0;
    const std::vector<std::int32_t> open = StillOpen(diff, err, literal, true, best);
    if (static_cast<std::int32_t>(open.size()) > maxLiteral_) {
      e.R = lo_ + near[best];
      NarrowSum(near[best], e.low, e.high);
      e.exact = false;
      return e;
    }
    // One left: it is the winner. Its value is formed only when a caller
    // needs more than the narrowed bounds (MaxLogM).
    if (open.size() == 1) {
      e.R = lo_ + near[open[0]];
      NarrowSum(near[open[0]], e.low, e.high);
      e.exact = false;
      return e;
    }
    std::vector<std::int32_t> kept;
    for (const std::int32_t m : open) kept.push_back(near[m]);
    near = kept;
    // MaxLogM forms the winner's sum itself: only the one the sums formed
    // afresh would name is needed.
    if (valueOnly_ && static_cast<std::int32_t>(near.size()) <= maxLiteral_ && IsolateRelative(e, true)) return e;
  }

  // The candidates left are formed afresh and compared in the original order.
  bool have = false;
  extended best = 0;
  std::int32_t bestR = lo_;
  for (const std::int32_t j : near) {
    PollCancel();
    const std::int32_t r = lo_ + j;
    const extended v = PlainSum(z_, lo_, r - 1, r + 1, hi_, Z[r], lower_, Upper);
    if (!have || best < v) {
      best = v;
      bestR = r;
      have = true;
    }
  }
  e.R = bestR;
  e.low = e.high = best;
  e.exact = true;
  return e;
}

// Far from the sample every ln(z - a) is nearly the same, so the running
// sums above carry rounding of the order of s^2 ud |ln(z - a)| and leave
// near-tied candidates apart only by forming them in extended. Relative to
// the logarithms at the first candidate j0 (L0 = l[j0], R0 = r[j0]), the
// candidate j's value is
//   V_j = sum_{i<j} (l_i - L0) - j (l_j - L0)
//         + sum_{i>j} (r_i - R0) - (n - 1 - j) (r_j - R0),
// in exact arithmetic the same as with the logarithms themselves (the
// references cancel), while the terms are small. Its distance from the exact
// log product P_j is at most
//   the logarithms' errors (5 ud + ud |l| each, DistanceLogs):
//     10 n ud + ud mag_j, mag_j their magnitudes as the first screening
//     counted them (below 1.001 bound_[j] / BoundFactor(n));
//   the differences rounded once (ud each) and their sums: the common parts
//   below j0 and above the last candidate in eight chains
//   ((count / 8 + 11) ud of their magnitudes, ShiftedSumAndMagnitude), the
//   terms between the candidates one by one, two products and four
//   additions: (span + 9) ud M_j, M_j the magnitudes of all the terms;
// twice that is W_j (the rounding of the bound itself). The sum formed
// afresh (LogProduct: quotients within 3.01 u relative, logl within 2 u of
// each of its terms, which are all <= 0, added in order) lies within
// lit_j = 3.02 n u + (1.01 n + 2) u |P_j| of P_j. The differences between
// neighbours (LogProductDifferences over any set of at most n candidates)
// lie within err of P_m - P_first, and from its steps err is at most
//   1.01 (2 (2 n + 20) u T + 2.03 n u T)
// (each logarithm of a quotient within 14.1 u of its magnitude: 12 u by
// log1p, 4 u (1 + |l|) otherwise, where |l| > ln 1.5), T bounding the
// magnitudes of all its terms: each index's two quotient logarithms are at
// most the spread of ln(z - a) and of ln(b - z) over the sample (Dl, Dr), and
// the multiples of the thresholds' quotients add up to at most n Dl and
// n Dr, so T <= 2.03 n (Dl + Dr) + 16 n u.
// A candidate j ahead of every other k by P_j - P_k > 2 (lit + err) is then
// the first largest sum formed afresh and the first largest difference, so
// every later step (narrowed bounds, differences, sums formed afresh) would
// name it too: it is the winner, and the enclosure holds its sum. The
// candidates the first screening set aside (and those outside the range of
// EncloseRange) lie below another by more than (n + 4) n ud, their screening
// bounds' share for the first screening's own rounding; with 2 err below
// that, the differences would set them aside too.
bool LowerBoundSums::IsolateRelative(Enclosure& e, bool formedOnly) const {
  constexpr std::int32_t kSpan = 4096;  // beyond it the terms between the candidates cost too much
  const auto& near = near_;
  const std::int32_t n = hi_ - lo_ + 1;
  if (near.size() < 2 || !leftDistances_ || !distances_ || !prepared_) return false;
  const std::int32_t j0 = near.front(), j1 = near.back();
  if (j1 - j0 > kSpan || (partial_ && partialFrom_ > j0)) return false;
  constexpr double ud = screen::kUd;
  constexpr double u = 0x1p-64;
  const double dn = n;
  const double L0 = lnLeft_[j0], R0 = lnRight_[j0];
  double cl = 0, cml = 0, cr = 0, cmr = 0;
  screen::ShiftedSumAndMagnitude(lnLeft_.data(), j0, L0, cl, cml);
  screen::ShiftedSumAndMagnitude(lnRight_.data() + j1 + 1, n - 1 - j1, R0, cr, cmr);
  const double common = ((j0 / 8.0 + 11) * cml + ((n - 1 - j1) / 8.0 + 11) * cmr) * ud;
  const std::size_t m = near.size();
  auto& value = relValue_;
  auto& bound = relBound_;
  value.assign(m, 0);
  bound.assign(m, 0);  // the magnitudes first, then the bounds
  // The terms between the candidates: left ones upwards, right ones downwards.
  double sum = 0, mag = 0;
  std::size_t c = 0;
  for (std::int32_t i = j0; i <= j1; ++i) {
    if (i == near[c]) {
      const double lam = lnLeft_[i] - L0;
      value[c] = (cl + sum) - static_cast<double>(i) * lam;
      bound[c] = (cml + mag) + static_cast<double>(i) * std::fabs(lam);
      ++c;
    }
    const double lam = lnLeft_[i] - L0;
    sum += lam;
    mag += std::fabs(lam);
  }
  sum = 0;
  mag = 0;
  c = m;
  for (std::int32_t i = j1; i >= j0; --i) {
    if (c > 0 && i == near[c - 1]) {
      --c;
      const double rho = lnRight_[i] - R0;
      const double above = static_cast<double>(n - 1 - i);
      value[c] += (cr + sum) - above * rho;
      bound[c] += (cmr + mag) + above * std::fabs(rho);
    }
    const double rho = lnRight_[i] - R0;
    sum += rho;
    mag += std::fabs(rho);
  }
  const double factor = BoundFactor(n);
  const double span = j1 - j0;
  double lit = 0;
  // formedOnly compares the candidates by their differences: the common
  // parts' rounding is the same in every value (the same cl and cr added),
  // so only the rest of each bound counts there.
  auto& apart = relApart_;
  apart.assign(m, 0);
  for (std::size_t k = 0; k < m; ++k) {
    const double logs = 10 * dn * ud + 1.001 * ud * (bound_[near[k]] / factor);
    const double w = 2 * (logs + 1.01 * ((span + 9) * ud * bound[k] + common));
    apart[k] = 2 * (logs + 1.01 * (span + 9) * ud * bound[k]);
    bound[k] = w;
    lit = std::max(lit, 3.02 * dn * u + (1.01 * dn + 2) * u * (std::fabs(value[k]) + w));
  }
  // The spreads of ln(z - a) and ln(b - z) over the sample, from the
  // screening logarithms and their errors.
  // A screened range leaves the logarithms below it as they were: the one
  // at the smallest value is taken afresh.
  double ra = lnRight_[0];
  if (partial_ && partialFrom_ > 0) {
    double uh = 0, ul = 0, d0[1], l0[1];
    if (!screen::Split(upper_, uh, ul) || !screen::DistanceLogsFrom(split_, 0, 1, uh, ul, true, d0, l0)) return false;
    ra = l0[0];
  }
  const double la = lnLeft_[0], lb = lnLeft_[n - 1], rb = lnRight_[n - 1];
  const double dl = (lb - la) * (1 + 2 * ud) + 12 * ud + 2 * ud * (std::fabs(la) + std::fabs(lb));
  const double dr = (ra - rb) * (1 + 2 * ud) + 12 * ud + 2 * ud * (std::fabs(ra) + std::fabs(rb));
  const double T = 2.03 * dn * (std::max(dl, 0.0) + std::max(dr, 0.0)) + 16 * dn * u;
  const double err = 1.01 * (2 * (2 * dn + 20) * u * T + 2.03 * dn * u * T);
  std::size_t best = 0;
  // The candidate best wins: its bounds, widened by the rounding of its sum
  // formed afresh.
  const auto isolate = [&] {
    e.R = lo_ + near[best];
    const extended v = value[best];
    const extended w = static_cast<extended>(bound[best]) + 2 * static_cast<extended>(lit);
    e.low = v - w;
    e.high = v + w;
    e.exact = false;
    return true;
  };
  if (formedOnly) {
    // P_best - P_k > 2 lit for every other k: the sums formed afresh put
    // best strictly first, wherever it stands in the order.
    for (std::size_t k = 1; k < m; ++k)
      if (value[k] - apart[k] > value[best] - apart[best]) best = k;
    for (std::size_t k = 0; k < m; ++k) {
      if (k == best) continue;
      const double gap = value[best] - value[k];
      const double need = (apart[best] + apart[k]) + 2.02 * lit + 4 * ud * (std::fabs(value[best]) + std::fabs(value[k]));
      if (!std::isfinite(gap) || !std::isfinite(need) || !(gap > need)) return false;
    }
    return isolate();
  }
  if (!(2.02 * err <= (dn + 4) * dn * ud)) return false;
  const double margin = 2.02 * (lit + err);
  for (std::size_t k = 1; k < m; ++k)
    if (value[k] - bound[k] > value[best] - bound[best]) best = k;
  const double floor = (value[best] - bound[best]) - margin;
  if (!std::isfinite(floor)) return false;
  for (std::size_t k = 0; k < m; ++k)
    if (k != best && !(value[k] + bound[k] < floor)) return false;
  return isolate();
}

bool LowerBoundSums::NarrowToOne(Enclosure& e) const {
  // Up to 16 candidates are narrowed, and the list thinned to those still
  // within reach, as the decisions that follow have always seen it. For
  // EncloseUnlessSeveral, up to n / (2 kSumBlock) get their bounds (each
  // costs about two blocks of logarithms summed in extended, so all of them
  // about one pass over the sample), and beyond 16 the list and the
  // decision are left as they were: the bounds only go to several_.
  constexpr std::size_t kFew = 16;
  auto& near = near_;
  const std::size_t count = near.size();
  several_.offset.clear();
  const std::size_t most =
      stopAtSeveral_ ? std::max<std::size_t>(kFew, static_cast<std::size_t>(hi_ - lo_ + 1) / (2 * kSumBlock)) : kFew;
  if (count > most) return false;
  auto& low = narrowLow_;
  auto& high = narrowHigh_;
  low.resize(near.size());
  high.resize(near.size());
  extended best = -std::numeric_limits<extended>::infinity();
  for (std::size_t i = 0; i < near.size(); ++i) {
    NarrowSum(near[i], low[i], high[i]);
    best = std::max(best, low[i]);
  }
  if (count > kFew) {
    several_.offset = near;
    several_.low = low;
    several_.high = high;
    return false;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < near.size(); ++i)
    if (high[i] >= best) {
      low[kept] = low[i];
      high[kept] = high[i];
      near[kept++] = near[i];
    }
  near.resize(kept);
  if (kept != 1) {
    several_.offset = near;
    several_.low.assign(low.begin(), low.begin() + static_cast<std::ptrdiff_t>(kept));
    several_.high.assign(high.begin(), high.begin() + static_cast<std::ptrdiff_t>(kept));
    return false;
  }
  e.R = lo_ + near[0];
  e.low = low[0];
  e.high = high[0];
  e.exact = false;
  return true;
}

// The right logarithms' sums above a candidate come from sums of blocks of
// kSumBlock logarithms (each block summed with four accumulators, so the
// additions overlap) and the terms of the candidate's own block. The bound
// in NarrowSum holds for any order of summation, so the order is free.
namespace {

// The sum of x[begin..stop-1] in extended (four accumulators, so the
// additions overlap) and of |x| in double.
struct BlockSum {
  extended sum = 0;
  double mag = 0;
};
BlockSum SumOfBlock(const std::vector<double>& x, std::int32_t begin, std::int32_t stop) {
  extended s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  double m0 = 0, m1 = 0;
  std::int32_t i = begin;
  for (; i + 4 <= stop; i += 4) {
    s0 += x[i];
    s1 += x[i + 1];
    s2 += x[i + 2];
    s3 += x[i + 3];
    m0 += std::fabs(x[i]) + std::fabs(x[i + 1]);
    m1 += std::fabs(x[i + 2]) + std::fabs(x[i + 3]);
  }
  for (; i < stop; ++i) {
    s0 += x[i];
    m0 += std::fabs(x[i]);
  }
  return {(s0 + s1) + (s2 + s3), m0 + m1};
}
}  // namespace

void LowerBoundSums::BuildRightBlocks() const {
  const std::int32_t n = hi_ - lo_ + 1;
  // With the model, the logarithms summed one by one end at t0; the model's
  // sum and those above t1 are the base every suffix starts from.
  const std::int32_t end = tailUsed_ ? tail_.t0 : n;
  const std::int32_t blocks = (end + kSumBlock - 1) / kSumBlock;
  rightBlockExt_.assign(blocks + 1, 0);
  rightBlockMag_.assign(blocks + 1, 0);
  if (tailUsed_) {
    BuildTop();
    rightBlockExt_[blocks] = topSum_ + static_cast<extended>(tailAt_.log);
    rightBlockMag_[blocks] = topMag_ + tailAt_.mag;
  }
  // Only blocks wholly at or above the first prepared offset are summed; a
  // candidate's sum reads the blocks above its own.
  const std::int32_t from = partial_ ? partialFrom_ : 0;
  for (std::int32_t k = blocks - 1; k >= 0 && k * kSumBlock >= from; --k) {
    const std::int32_t begin = k * kSumBlock;
    const BlockSum b = SumOfBlock(lnRight_, begin, std::min(end, begin + kSumBlock));
    rightBlockExt_[k] = rightBlockExt_[k + 1] + b.sum;
    rightBlockMag_[k] = rightBlockMag_[k + 1] + b.mag;
  }
  rightExtReady_ = true;
}

// The sums over the offsets above the model's range, formed once per upper
// bound.
void LowerBoundSums::BuildTop() const {
  if (topReady_) return;
  const BlockSum b = SumOfBlock(lnRight_, tail_.t1 + 1, hi_ - lo_ + 1);
  topSum_ = b.sum;
  topMag_ = b.mag;
  topReady_ = true;
}

extended LowerBoundSums::RightSumAbove(std::int32_t j) const {
  const std::int32_t end = tailUsed_ ? tail_.t0 : hi_ - lo_ + 1;
  const std::int32_t k = j / kSumBlock, stop = std::min(end, (k + 1) * kSumBlock);
  extended sum = rightBlockExt_[k + 1];
  for (std::int32_t i = j + 1; i < stop; ++i) sum += lnRight_[i];
  return sum;
}

double LowerBoundSums::RightMagAbove(std::int32_t j) const {
  const std::int32_t end = tailUsed_ ? tail_.t0 : hi_ - lo_ + 1;
  const std::int32_t k = j / kSumBlock, stop = std::min(end, (k + 1) * kSumBlock);
  double mag = rightBlockMag_[k + 1];
  for (std::int32_t i = j + 1; i < stop; ++i) mag += std::fabs(lnRight_[i]);
  return mag;
}

void LowerBoundSums::NarrowSum(std::int32_t j, extended& low, extended& high) const {
  // The candidate's value from the screening logarithms, summed in extended:
  // the running sum of the left logarithms below j, then the suffix sum of
  // the right ones above j (the first formed once per lower bound, the
  // second from block sums formed once per upper bound, so a candidate
  // costs one block). Each logarithm lies within 5 ud + 2 ud |l| of the
  // exact one, so the sum of exact logarithms lies within 10 n ud + 2 ud mag
  // of these (each logarithm of the candidate itself counts as often as it
  // is taken); the two running sums, the two products and the three
  // additions here add at most (n + 6) u mag; the sum formed afresh lies
  // within (n + 4) u mag + 1.01 n u of the exact one. Twice the total covers
  // the rounding of the bound.
  const std::int32_t n = hi_ - lo_ + 1;
  if (!leftExtReady_) {
    // Sums of lnLeft_ over the blocks below each block of offsets.
    const std::int32_t blocks = (n + kSumBlock - 1) / kSumBlock;
    leftBlockExt_.assign(blocks + 1, 0);
    for (std::int32_t k = 0; k < blocks; ++k)
      leftBlockExt_[k + 1] = leftBlockExt_[k] + SumOfBlock(lnLeft_, k * kSumBlock, std::min(n, (k + 1) * kSumBlock)).sum;
    leftExtReady_ = true;
  }
  if (!rightExtReady_) BuildRightBlocks();
  extended below = leftBlockExt_[j / kSumBlock];
  for (std::int32_t i = j / kSumBlock * kSumBlock; i < j; ++i) below += lnLeft_[i];
  const extended left = below - static_cast<extended>(j) * lnLeft_[j];
  const extended right = RightSumAbove(j) - static_cast<extended>(n - 1 - j) * lnRight_[j];
  const extended sum = left + right;
  // The magnitudes, summed in double: within (n + 4) ud relative of their
  // sum.
  const double mag = leftMag_[j] + (RightMagAbove(j) + (n - 1 - j) * std::fabs(lnRight_[j]));
  constexpr extended u = 0x1p-64L;
  const extended m = static_cast<extended>(mag) * (1 + 0x1p-30L + 2 * (static_cast<extended>(n) + 4) * screen::kUd);
  const extended slack =
      2 * (10 * n * screen::kUd + 2 * screen::kUd * m + (3 * static_cast<extended>(n) + 9) * u * m + 1.01L * n * u);
  // With the model, its sum replaces the logarithms over t0..t1, and its
  // error bound theirs.
  const extended model = tailUsed_ ? 2.02L * tailAt_.logErr : 0;
  low = sum - (slack + model);
  high = sum + (slack + model);
}

LowerBoundSums::Enclosure LowerBoundSums::EncloseRange(extended Upper, std::int32_t first, std::int32_t last,
                                                          double reach) const {
  const std::int32_t n = hi_ - lo_ + 1;
  double uh = 0, ul = 0;
  if (!screenable_ || !split_.exact || first < 0 || last >= n || first > last || !screen::Split(Upper, uh, ul))
    return EncloseMaxLogM(Upper);
  prepared_ = false;
  rightExtReady_ = false;
  valuesValid_ = false;
  tailUsed_ = false;
  topReady_ = false;
  // With a model at hand for the offsets t0..t1 above the range, only the
  // offsets below t0 and above t1 need their logarithms.
  TailSums tail;
  const bool useTail = tail_.valid && last < tail_.t0 && TailAt(Upper, tail);
  if (useTail) {
    if (!screen::DistanceLogsFrom(split_, first, tail_.t0, uh, ul, true, dRight_.data(), lnRight_.data()) ||
        (tail_.t1 + 1 < n &&
         !screen::DistanceLogsFrom(split_, tail_.t1 + 1, n, uh, ul, true, dRight_.data(), lnRight_.data())))
      return EncloseMaxLogM(Upper);
  } else if (!screen::DistanceLogsFrom(split_, first, n, uh, ul, true, dRight_.data(), lnRight_.data())) {
    return EncloseMaxLogM(Upper);
  }
  prepared_ = true;
  partial_ = true;
  partialFrom_ = first;
  distances_ = true;
  upper_ = Upper;
  tailUsed_ = useTail;
  tailAt_ = tail;
  if (!useTail && reach > 0) BuildTail(Upper, first, last, reach);
  // The candidates' screening values and bounds as CandidateValues forms
  // them, their right sums in another order (under the same bound; with the
  // model, its sum stands for the logarithms over t0..t1 and twice its error
  // bound is added).
  double sum = 0, mag = 0, model = 0;
  if (useTail) {
    double s1 = 0, m1 = 0, s2 = 0, m2 = 0;
    screen::SumAndMagnitude(lnRight_.data() + last + 1, tail_.t0 - last - 1, s1, m1);
    screen::SumAndMagnitude(lnRight_.data() + tail_.t1 + 1, n - 1 - tail_.t1, s2, m2);
    sum = (s1 + tail.log) + s2;
    mag = (m1 + tail.mag) + m2;
    model = 2.02 * tail.logErr;
  } else {
    screen::SumAndMagnitude(lnRight_.data() + last + 1, n - 1 - last, sum, mag);
  }
  const double c = BoundFactor(n);
  const double dn = n;
  double floor = -std::numeric_limits<double>::infinity();
  for (std::int32_t j = last; j >= first; --j) {
    const double l = lnRight_[j];
    const double above = static_cast<double>(n - 1 - j);
    value_[j] = left_[j] + (sum - above * l);
    bound_[j] = (leftMag_[j] + mag + above * std::fabs(l) + dn) * c + model;
    floor = std::max(floor, (value_[j] - bound_[j]) + penalty_[j]);
    sum += l;
    mag += std::fabs(l);
  }
  valuesValid_ = true;
  valuesUpper_ = Upper;
  valuesFirst_ = first;
  valuesLast_ = last;
  auto& near = near_;
  near.clear();
  for (std::int32_t j = first; j <= last; ++j)
    if ((value_[j] + bound_[j]) + penalty_[j] >= floor) near.push_back(j);
  Enclosure e;
  // Several left: compared in relative terms (the logarithms the model
  // stands for taken first), then by narrower bounds on each.
  several_.offset.clear();
  if (near.size() > 1) {
    const bool logs = !useTail || screen::DistanceLogsFrom(split_, tail_.t0, tail_.t1 + 1, uh, ul, true,
                                                            dRight_.data(), lnRight_.data());
    if (logs && IsolateRelative(e)) return e;
  }
  if (near.size() > 1 && NarrowToOne(e)) return e;
  if (near.size() > 1 && StopAtSeveral()) {
    stopped_ = Stopped::Range;
    return e;
  }
  if (near.size() != 1) return EncloseMaxLogM(Upper);
  const std::int32_t winner = near[0];
  e.R = lo_ + winner;
  const extended v = value_[winner];
  const extended w = 2 * static_cast<extended>(bound_[winner]);
  e.low = v - w;
  e.high = v + w;
  e.exact = false;
  return e;
}

// ---- The tail model ----
//
// For the offsets t0..t1 and e = c - z > 0 (the distances at the reference c),
// an upper bound Upper = c + delta with rho = |delta| / min e <= 1/8 gives
//   sum ln(Upper - z)          = sum ln e + sum_k (-1)^(k+1) delta^k P_k / k,
//   sum 1 / (Upper - z)        = sum_k (-delta)^k P_(k+1),
//   sum (z - z[t0]) / (Upper - z) = sum_k (-delta)^k Q_k,
// with P_k = sum e^-k and Q_k = sum (z - z[t0]) e^-(k+1) (TailMoments). Cut
// after kTailTerms terms, the first leaves at most |delta|^(K+1) P_(K+1) /
// ((K + 1)(1 - rho)), the others |delta|^K P_(K+1) / (1 - rho) and
// |delta|^K Q_K / (1 - rho) (every term of the tails is smaller than the
// one before by rho at least). The rounding: each moment within
// (4.01 (k + 1) + count) ud relative (plus 4.01 ud^2 bigZ P_(k+1) for Q_k,
// from the differences z - z[t0]), delta within 1.01 ud, its k-th power
// 2.02 k ud, the term's own products 2 ud, the series' sum K ud; so each
// series lies within E ud of the sum of its terms' magnitudes, E below
// 1.02 (8 K + 8 + count). sum ln e comes from logarithms within 5 ud + ud |l|
// each, summed within count ud of their magnitudes.
bool LowerBoundSums::TailAt(extended Upper, TailSums& out) const {
  if (!tail_.valid) return false;
  constexpr double ud = screen::kUd;
  constexpr int K = screen::kTailTerms;
  const screen::TailMomentSums& m = tail_.m;
  const double count = tail_.t1 - tail_.t0 + 1;
  const double delta = static_cast<double>(Upper - tail_.c);
  const double rho = std::fabs(delta) * (1 + 4 * ud) / (m.minDistance * (1 - 4 * ud));
  if (!(rho <= 0.125) || !(m.minDistance > 0x1p-990)) return false;
  double pw = 1;  // (-delta)^k
  double inv = 0, invAbs = 0, w = 0, wAbs = 0, log = 0, logAbs = 0;
  for (int k = 0; k < K; ++k) {
    inv += pw * m.p[k];
    invAbs += std::fabs(pw) * m.p[k];
    w += pw * m.q[k];
    wAbs += std::fabs(pw) * m.q[k];
    pw *= -delta;
    const double t = -pw * m.p[k] / (k + 1);
    log += t;
    logAbs += std::fabs(t);
  }
  const double E = 1.02 * (8 * K + 8 + count);
  const double cut = std::fabs(pw) * 1.1 / (1 - rho);  // |delta|^K, with room for the moments' own errors
  const double zz = 4.02 * ud * ud * tail_.bigZ;
  out.inv = inv;
  out.invErr = 1.01 * (E * ud * invAbs + cut * m.p[K]);
  out.weighted = w;
  out.weightedErr = 1.01 * ((E + 2) * ud * wAbs + zz * invAbs + cut * (m.q[K] + zz * m.p[K]));
  out.log = m.sumLog + log;
  const double logs = 5 * count * ud + (count + 3) * ud * m.magLog;
  out.logErr = 1.01 * (logs + (E + 1) * ud * logAbs + ud * std::fabs(m.sumLog) +
                       cut * std::fabs(delta) * m.p[K] / (K + 1));
  // |ln(Upper - z)| <= |ln e| + |delta| / e / (1 - rho).
  out.mag = 1.01 * (m.magLog * (1 + (count + 3) * ud) + 5 * count * ud +
                    std::fabs(delta) * m.p[0] * (1 + E * ud) / (1 - rho));
  return std::isfinite(out.log) && std::isfinite(out.logErr) && std::isfinite(out.mag) &&
         std::isfinite(out.invErr) && std::isfinite(out.weightedErr);
}

void LowerBoundSums::BuildTail(extended Upper, std::int32_t first, std::int32_t last, double reach) const {
  const std::int32_t n = hi_ - lo_ + 1;
  // Room above the range, for the narrower ranges of later calls.
  const std::int32_t t0 = last + 1 + std::max<std::int32_t>(8, last - first + 1);
  if (t0 >= n) return;
  // The distances fall with the offset: t1 is the last offset whose distance
  // is at least 16 reach (the model's own smallest distance decides its use).
  const double target = 16 * reach;
  if (!(dRight_[t0] >= target)) return;
  std::int32_t a = t0, b = n - 1;
  while (a < b) {
    const std::int32_t mid = a + (b - a + 1) / 2;
    if (dRight_[mid] >= target)
      a = mid;
    else
      b = mid - 1;
  }
  const std::int32_t t1 = a;
  const std::int32_t count = t1 - t0 + 1;
  // Worth it only when it stands for most of what lies above the range.
  if (count < 256 || count < (n - t0) / 2) return;
  screen::TailMoments(split_, t0, t1 + 1, dRight_.data(), lnRight_.data(), tail_.m);
  tail_.valid = true;
  tail_.c = Upper;
  tail_.t0 = t0;
  tail_.t1 = t1;
  tail_.bigZ = std::max(std::fabs(split_.hi[t0]), std::fabs(split_.hi[t1]));
}

void LowerBoundSums::TailSumDUpper(std::int32_t r, double& sum, double& slack) const {
  // Offsets r + 1..t0 - 1 and above t1 as SumDUpperScreen forms them; over
  // t0..t1 the sum of (z - z[r]) / (Upper - z) is weighted + wr inv with
  // wr = z[t0] - z[r] >= 0, both parts without cancellation. The bound is
  // SumDUpperScreen's with the model's part among the magnitudes, plus the
  // model's error.
  constexpr double ud = screen::kUd;
  constexpr double u = 0x1p-64;
  const std::int32_t n = hi_ - lo_ + 1;
  const std::int32_t t0 = tail_.t0, t1 = tail_.t1;
  double near[4], top[4];
  screen::SumDUpperPart(split_, r, r + 1, t0, dRight_.data(), near);
  screen::SumDUpperPart(split_, r, t1 + 1, n, dRight_.data(), top);
  const TailSums& t = tailAt_;
  const double hr = split_.hi[r];
  const double wr = (split_.hi[t0] - hr) + (split_.lo[t0] - split_.lo[r]);
  const double x = t.weighted + wr * t.inv;
  const double xErr = t.weightedErr + wr * t.invErr +
                      std::fabs(t.inv) * (2.01 * ud * wr + 2.01 * ud * ud * (std::fabs(split_.hi[t0]) + std::fabs(hr))) +
                      3 * ud * std::fabs(x);
  const double p = 1 / dRight_[r];
  sum = ((near[0] + top[0]) + x) * p;
  const double mag = (near[1] + top[1] + (std::fabs(x) + xErr)) * p;
  const double big = std::max(near[3], top[3]);
  slack = 2 * ((static_cast<double>(n) + 9) * (ud + u) * mag +
               2.01 * ud * ud * (big + std::fabs(hr)) * (near[2] + top[2]) * p + xErr * p * (1 + 8 * ud));
}

bool LowerBoundSums::EncloseUnlessSeveral(extended Upper, std::int32_t first, std::int32_t last, double reach,
                                          Enclosure& e) const {
  stopAtSeveral_ = true;
  stopped_ = Stopped::None;
  const std::int32_t n = hi_ - lo_ + 1;
  e = (first == 0 && last == n - 1) ? EncloseMaxLogM(Upper) : EncloseRange(Upper, first, last, reach);
  stopAtSeveral_ = false;
  return stopped_ == Stopped::None;
}

void LowerBoundSums::SettleSeveral(extended Upper) const {
  // After a range, EncloseRange would have gone on to screen every
  // candidate; that screening is what ScreenedRange reports afterwards.
  const Stopped stopped = stopped_;
  stopped_ = Stopped::None;
  if (stopped != Stopped::Range) return;
  if (!PrepareUpper(Upper)) {
    valuesValid_ = false;
    return;
  }
  ScreenEvery(Upper);
}

bool LowerBoundSums::ResolveSeveral(extended Upper, Enclosure& e) const {
  // Where EncloseRange or EncloseMaxLogM stopped, they go on as they would
  // have: EncloseRange with EncloseMaxLogM (which may stop in turn),
  // EncloseMaxLogM with its decision among the candidates left.
  if (stopped_ == Stopped::Full) {
    stopped_ = Stopped::None;
    e = DecideNear(Upper);
    return true;
  }
  stopAtSeveral_ = true;
  stopped_ = Stopped::None;
  e = EncloseMaxLogM(Upper);
  stopAtSeveral_ = false;
  return stopped_ == Stopped::None;
}

void LowerBoundSums::TakeScreening(std::vector<double>& value, std::vector<double>& bound) const {
  const std::size_t n = value_.size();
  value.swap(value_);
  bound.swap(bound_);
  value_.resize(n);
  bound_.resize(n);
  valuesValid_ = false;
}

bool LowerBoundSums::ScreenedRange(extended Upper, std::int32_t& first, std::int32_t& last) const {
  if (!valuesValid_ || valuesUpper_ != Upper) return false;
  first = valuesFirst_;
  last = valuesLast_;
  return true;
}

LowerBoundSums::Enclosure LowerBoundSums::Narrow(const Enclosure& e, extended Upper) const {
  if (e.exact || !prepared_ || upper_ != Upper) return e;
  if (partial_ && e.R - lo_ < partialFrom_) return e;
  extended low = 0, high = 0;
  NarrowSum(e.R - lo_, low, high);
  Enclosure out = e;
  out.low = std::max(e.low, low);
  out.high = std::min(e.high, high);
  return out;
}

extended LowerBoundSums::MaxLogM(extended Upper, std::int32_t& R) const {
  valueOnly_ = true;
  const Enclosure e = EncloseMaxLogM(Upper);
  valueOnly_ = false;
  R = e.R;
  if (e.exact) return e.low;
  return PlainSum(z_, lo_, R - 1, R + 1, hi_, z_[R], lower_, Upper);
}

bool LowerBoundSums::EncloseSumDUpper(std::int32_t R, extended Upper, extended& low, extended& high) const {
  if (!prepared_ || !distances_ || upper_ != Upper || R < lo_ || R > hi_) return false;
  if (partial_ && R - lo_ < partialFrom_) return false;
  const std::int32_t n = hi_ - lo_ + 1;
  double sum = 0, slack = 0;
  if (tailUsed_)
    TailSumDUpper(R - lo_, sum, slack);
  else
    screen::SumDUpperScreen(split_, R - lo_, n, dRight_.data(), sum, slack);
  low = static_cast<extended>(sum) - static_cast<extended>(slack);
  high = static_cast<extended>(sum) + static_cast<extended>(slack);
  return true;
}

// ---- UnitIntervalSums ----

void UnitIntervalSums::Reset(StandardisedSample z, std::int32_t s) {
  z_ = z;
  s_ = s;
  screenable_ = false;
  screened_ = false;
  sums_.KeepLeftSums(true);  // MinLogM reads them
  sums_.Reset(z, 1, s, 0);
  if (s < 1 || !sums_.PrepareUpper(1)) return;
  // MinLogM also divides by the thresholds q = r / s, 1 - q in [1/s, 1].
  LogSpread left, right;
  for (const double l : {0.0, -std::log(static_cast<double>(s)) - 1e-9}) {
    left.Add(l);
    right.Add(l);
  }
  const double* lnZ = sums_.LeftLogs().data();
  const double* ln1Z = sums_.RightLogs().data();
  for (std::int32_t i = 0; i < s; ++i) {
    left.Add(lnZ[i]);
    right.Add(ln1Z[i]);
  }
  screenable_ = left.Narrow() && right.Narrow();
}

extended UnitIntervalSums::MaxLogM(std::int32_t& R) const { return sums_.MaxLogM(1, R); }

// The candidate at position r = 0..s, chosen by the same tests in the same
// order as the candidate-by-candidate form: the threshold 0 (r = 0), the
// threshold 1 (r = s), a sample value Z[j] (j = r or r + 1), or q = r / s.
UnitIntervalSums::Choice UnitIntervalSums::Choose(std::int32_t r) const {
  const StandardisedSample Z = z_;
  const std::int32_t s = s_;
  const extended q = static_cast<extended>(r) / static_cast<extended>(s);
  std::int32_t j = 0;
  if (r > 0 && r < s) {
    if (Z[r] > q) j = r;
    if (Z[r + 1] < q) j = r + 1;
  }
  return Choice{j, q};
}

bool UnitIntervalSums::EncloseMinLogM(extended& low, extended& high) const {
  if (!screenable_) return false;
  if (!screened_) ScreenMinLogM();
  if (near_.size() != 1) return false;
  // The one candidate left is formed alone, and its sum lies within its
  // bound of the screening value (twice the bound, for the rounding of the
  // ends).
  const extended v = near_[0].value;
  const extended w = 2 * static_cast<extended>(near_[0].bound);
  low = v - w;
  high = v + w;
  return true;
}

void UnitIntervalSums::ScreenMinLogM() const {
  const std::int32_t s = s_;
  auto choose = [&](std::int32_t r) { return Choose(r); };

  // ln Z[i] and ln(1 - Z[i]) at i - 1; the sums of ln Z[i] and |ln Z[i]|
  // over 1..j at j.
  const double* lnZ = sums_.LeftLogs().data();
  const double* ln1Z = sums_.RightLogs().data();
  const double* left = sums_.LeftSums().data();
  const double* magL = sums_.LeftMagnitudes().data();

  // From r = s down to 0, with the sums of ln(1 - Z[i]) and of their
  // magnitudes over i = r+1..s (right, magR) and over r+2..s (right1, magR1)
  // formed on the way down, in the order of a running sum from the top.
  // Every candidate within reach of the smallest value seen so far is kept;
  // the list is thinned as the ceiling falls, and at the end holds those
  // within reach of the smallest of all, in ascending order.
  const double c = BoundFactor(s);
  double ceiling = std::numeric_limits<double>::infinity();
  auto& near = near_;
  near.clear();
  std::size_t thinAt = 1024;
  auto thin = [&] {
    std::size_t kept = 0;
    for (const Near& n : near)
      if (n.value - n.bound <= ceiling) near[kept++] = n;
    near.resize(kept);
  };
  double right = 0, magR = 0, right1 = 0, magR1 = 0;
  for (std::int32_t r = s; r >= 0; --r) {
    if (r < s) {
      right1 = right;
      magR1 = magR;
      right = right + ln1Z[r];
      magR = magR + std::fabs(ln1Z[r]);
    }
    double value = 0, mag = 0;
    if (r == 0) {
      value = right;
      mag = magR;
    } else if (r == s) {
      value = left[s];
      mag = magL[s];
    } else {
      const Choice ch = choose(r);
      if (ch.j != 0) {
        const std::int32_t j = ch.j;
        const double rightJ = j == r ? right : right1;
        const double magRJ = j == r ? magR : magR1;
        const double below = j - 1, above = s - j;
        value = (left[j - 1] - below * lnZ[j - 1]) + (rightJ - above * ln1Z[j - 1]);
        mag = magL[j - 1] + below * std::fabs(lnZ[j - 1]) + magRJ + above * std::fabs(ln1Z[j - 1]);
      } else {
        double lq = 0, l1q = 0;
        ScreenLn(ch.q, lq);  // q and 1 - q lie in [1/s, 1)
        ScreenLn(1 - ch.q, l1q);
        const double below = r, above = s - r;
        value = (left[r] - below * lq) + (right - above * l1q);
        mag = magL[r] + below * std::fabs(lq) + magR + above * std::fabs(l1q);
      }
    }
    const double bound = (mag + s) * c;
    if (value + bound < ceiling) ceiling = value + bound;
    if (value - bound <= ceiling) {
      near.push_back({r, value, bound});
      if (near.size() >= thinAt) {
        thin();
        thinAt = std::max<std::size_t>(1024, 2 * near.size());
      }
    }
  }
  thin();
  std::reverse(near.begin(), near.end());
  screened_ = true;
}

extended UnitIntervalSums::MinLogM(std::int32_t& K, extended& M) const {
  const StandardisedSample g = z_;
  const std::int32_t s = s_;
  if (!screenable_) return LiteralMinLogM(g, 1, s, 0, 1, K, M);
  const StandardisedSample Z = g;
  auto choose = [&](std::int32_t r) { return Choose(r); };
  // The screening, unless EncloseMinLogM left it at hand; the decision
  // below changes the list, so the next call screens afresh.
  if (!screened_) ScreenMinLogM();
  screened_ = false;
  const double c = BoundFactor(s);
  auto& near = near_;

  auto threshold = [&](std::int32_t r) -> extended {
    if (r == 0) return 0;
    if (r == s) return 1;
    const Choice ch = choose(r);
    return ch.j != 0 ? Z[ch.j] : ch.q;
  };

  // Too many near-tied candidates to form each afresh: the differences
  // between neighbours decide (ties to the first), unless they leave few
  // enough open.
  if (static_cast<std::int32_t>(near.size()) > kLiteralCandidatesFixed) {
    std::vector<Threshold> t(near.size());
    std::vector<extended> literal(near.size());
    for (std::size_t i = 0; i < near.size(); ++i) {
      t[i] = {threshold(near[i].r), near[i].r};
      literal[i] = 0x1p-64L * (s + 4) * (static_cast<extended>(near[i].bound) / c) * 2;
    }
    std::vector<extended> diff, err;
    LogProductDifferences(g, 1, s, 0, 1, t, diff, err);
    std::int32_t best = 0;
    const std::vector<std::int32_t> open = StillOpen(diff, err, literal, false, best);
    if (static_cast<std::int32_t>(open.size()) > kLiteralCandidatesFixed) {
      const std::int32_t r = near[best].r;
      K = r;
      M = t[best].t;
      return PlainSum(g, 1, r, r + 1, s, M, 0, 1);
    }
    std::vector<Near> kept;
    for (const std::int32_t m : open) kept.push_back(near[m]);
    near = kept;
  }

  // The first index of the run of equal values that holds sample index j,
  // for ascending j: each walk down stops at the index asked before.
  std::int32_t lastJ = 0, lastFirst = 0;
  auto runStart = [&](std::int32_t j) {
    if (j < lastJ) lastJ = 0;
    std::int32_t k = j;
    while (k > lastJ && k > 1 && Z[k] == Z[k - 1]) --k;
    lastFirst = k == lastJ ? lastFirst : k;
    lastJ = j;
    return lastFirst;
  };

  // Log products at sample values, formed afresh once per run of equal values.
  std::unordered_map<std::int32_t, extended> atSample;
  bool have = false;
  extended best = 0;
  for (const Near& n : near) {
    const std::int32_t r = n.r;
    PollCancel();
    extended v = 0;
    if (r == 0) {
      v = PlainSum(g, 1, 0, 1, s, 0, 0, 1);
    } else if (r == s) {
      v = PlainSum(g, 1, s, s + 1, s, 1, 0, 1);
    } else {
      const Choice ch = choose(r);
      if (ch.j != 0) {
        const std::int32_t first = runStart(ch.j);
        auto it = atSample.find(first);
        if (it == atSample.end())
          it = atSample.emplace(first, PlainSum(g, 1, first - 1, first + 1, s, Z[first], 0, 1)).first;
        v = it->second;
      } else {
        v = PlainSum(g, 1, r, r + 1, s, ch.q, 0, 1);
      }
    }
    if (!have || best > v) {
      best = v;
      M = threshold(r);
      K = r;
      have = true;
    }
  }
  return best;
}

}  // namespace ostrevy
