#include "analysis/BestFitUTSP.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/Faults.h"

namespace ostrevy {

namespace {

constexpr extended kInf = std::numeric_limits<extended>::infinity();

// Sub-intervals over all gaps on which the GTSP profile's slope is sampled
// for sign changes; with fewer values than this each gap is cut into several,
// so that small samples with wide gaps are searched closely.
constexpr int kSlopeSamples = 2048;

// The sample on its fixed support, with the running sums that make each
// candidate threshold O(1).
class Profile {
 public:
  // x_ reads the sample in place, 1-based (x_[i] for i = 1..s).
  Profile(std::span<const extended> sample, extended lo, extended hi)
      : s_(static_cast<std::int32_t>(sample.size())), lo_(lo), hi_(hi), x_{sample} {
    width_ = hi - lo;
    widthD_ = static_cast<double>(width_);
    lnWidth_ = std::log(width_);
    const extended sx = s_;
    sLnS_ = sx * std::log(sx) - sx;
    sLnSd_ = static_cast<double>(sLnS_);
    // The running sums start empty (D and E form them on first need).
    D_.reset(new extended[static_cast<std::size_t>(s_) + 2]);
    E_.reset(new extended[static_cast<std::size_t>(s_) + 2]);
    D_[0] = D_[1] = 0;
    E_[s_] = E_[s_ + 1] = 0;
    dTop_ = 1;
    eBottom_ = s_;
    // The second distinct value from each end (0 when there is none).
    for (std::int32_t i = 2; i <= s_; ++i)
      if (x_[i] > x_[1]) {
        secondLow_ = i;
        break;
      }
    for (std::int32_t i = s_ - 1; i >= 1; --i)
      if (x_[i] < x_[s_]) {
        secondHigh_ = i;
        break;
      }
  }

  std::int32_t size() const { return s_; }

  // D(r) = sum_{i<=r} ln(z_r / z_i), E(k) = sum_{i>=k} ln((1 - z_k)/(1 - z_i))
  // (1 <= k <= s): running sums of nonnegative terms, each gap's logarithm
  // formed from the difference of neighbouring values. D grows from the
  // bottom and E from the top only as far as a threshold asks, with the same
  // operations in the same order however far: the screened searches form few
  // thresholds in extended, near each other, and so need about one of the
  // two sums' logarithms at each value instead of both.
  extended D(std::int32_t r) const {
    for (; dTop_ < r; ++dTop_) {
      const std::int32_t j = dTop_ + 1;
      D_[j] = D_[j - 1] + (j - 1) * std::log1p((x_[j] - x_[j - 1]) / (x_[j - 1] - lo_));
    }
    return D_[r];
  }
  extended E(std::int32_t k) const {
    for (; eBottom_ > k; --eBottom_) {
      const std::int32_t j = eBottom_ - 1;
      E_[j] = E_[j + 1] + (s_ - j) * std::log1p((x_[j + 1] - x_[j]) / (hi_ - x_[j + 1]));
    }
    return E_[k];
  }

  // Double images of D and E for the screening, formed once (PrepareScreening)
  // from double logarithms with compensated sums. Error analysis (ud = 2^-53,
  // u = 2^-64): each quotient lies within 3 ud + 2 u of the exact one, its
  // log1p within 5 ud + 2 u relative (log1p(y (1 + d)) - log1p(y) is at most
  // |d| log1p(y) for y >= 0), the term within 6 ud + 2 u; the compensated sum
  // of nonnegative terms adds 2 ud (and n ud^2, negligible); the extended
  // sums lie within (k + 5) u of the exact ones. So Dd[k] and Ed[k] lie within
  // SumError() = 8 ud + (s + 8) u of D(k) and E(k) relative; one term more
  // (the bounds a and b) adds ud.
  void PrepareScreening() const {
    if (!Dd_.empty()) return;
    Dd_.assign(static_cast<std::size_t>(s_) + 1, 0.0);
    Ed_.assign(static_cast<std::size_t>(s_) + 1, 0.0);
    struct Sum {
      double sum = 0, err = 0;
      double Add(double t) {
        const double u = sum + t;
        err += std::fabs(sum) >= std::fabs(t) ? (sum - u) + t : (t - u) + sum;
        sum = u;
        return sum + err;
      }
    } d, e;
    for (std::int32_t j = 2; j <= s_; ++j)
      Dd_[j] = d.Add((j - 1) * std::log1p(static_cast<double>(x_[j] - x_[j - 1]) /
                                           static_cast<double>(x_[j - 1] - lo_)));
    for (std::int32_t j = s_ - 1; j >= 1; --j)
      Ed_[j] = e.Add((s_ - j) * std::log1p(static_cast<double>(x_[j + 1] - x_[j]) /
                                            static_cast<double>(hi_ - x_[j + 1])));
  }
  double SumError() const { return 8 * 0x1p-53 + (s_ + 8) * 0x1p-64; }
  // The screening's margin factor: 64 ud for the arithmetic in double and,
  // once the sums' images are in use, 16 SumError() for them (each bound
  // below is linear in their relative errors with coefficients of at most 8
  // on its scale).
  double ScreenMargin() const { return Dd_.empty() ? 64 * 0x1p-53 : 64 * 0x1p-53 + 16 * SumError(); }
  extended lower() const { return lo_; }
  extended upper() const { return hi_; }
  extended width() const { return width_; }

  extended value(std::int32_t i) const { return x_[i]; }
  extended lnWidth() const { return lnWidth_; }
  // s ln s - s, the constant of the GTSP profile.
  extended sLnS() const { return sLnS_; }
  double sLnSd() const { return sLnSd_; }
  std::int32_t secondLow() const { return secondLow_; }
  std::int32_t secondHigh() const { return secondHigh_; }

  // A threshold: split r (values 1..r left of it) and its distances to the
  // gap's ends, x_r + dl = m = x_(r+1) - dr (dl at r = 0 is from a, dr at
  // r = s to b).
  struct At {
    std::int32_t r = 0;
    extended m = 0;   // on the data's scale
    extended mu = 0;  // (m - a)/(b - a)
    extended mc = 0;  // (b - m)/(b - a)
    extended A = 0;   // sum over the left values of ln(m/z_i)
    extended B = 0;   // sum over the right values of ln((1 - m)/(1 - z_i))
  };

  At Threshold(std::int32_t r, extended dl, extended dr) const {
    At t;
    t.r = r;
    const extended left = r == 0 ? lo_ : x_[r];
    const extended right = r == s_ ? hi_ : x_[r + 1];
    t.m = dl <= dr ? left + dl : right - dr;
    const extended fromA = r == 0 ? dl : (x_[r] - lo_) + dl;
    const extended fromB = r == s_ ? dr : (hi_ - x_[r + 1]) + dr;
    t.mu = fromA / width_;
    t.mc = fromB / width_;
    // At a gap's end (dl or dr 0, or the whole gap) a running sum already
    // holds the value, formed with the same operations.
    const extended gap = r > 0 && r < s_ ? x_[r + 1] - x_[r] : -1;
    if (r > 0) {
      if (dl == 0) {
        t.A = D(r);
      } else if (dl == gap) {
        t.A = D(r + 1);
      } else {
        t.A = r * std::log1p(dl / (x_[r] - lo_)) + D(r);
      }
    }
    if (r < s_) {
      if (dr == 0) {
        t.B = E(r + 1);
      } else if (dr == gap) {
        t.B = E(r);
      } else {
        t.B = (s_ - r) * std::log1p(dr / (hi_ - x_[r + 1])) + E(r + 1);
      }
    }
    return t;
  }

  // The threshold at value x_k with split r (r = k - 1 or k, or across a run
  // of equal values).
  At AtValue(std::int32_t r, std::int32_t k) const {
    const extended v = x_[k];
    const extended dl = r == 0 ? v - lo_ : v - x_[r];
    const extended dr = r == s_ ? hi_ - v : x_[r + 1] - v;
    return Threshold(r, dl, dr);
  }

  // The screening's inputs at value k with the values below it on the left
  // (split k - 1), without forming the threshold in extended: A and B from
  // the sums' images when prepared (within SumError() of D(k) and E(k)),
  // else rounded from the sums themselves; mu and mc from the value's
  // distances to the bounds in double, within 4 ud (ud = 2^-53) of the
  // threshold's extended ones.
  void ScreenInputs(std::int32_t k, double& A, double& B, double& mu, double& mc) const {
    A = Dd_.empty() ? static_cast<double>(D(k)) : Dd_[k];
    B = Dd_.empty() ? static_cast<double>(E(k)) : Ed_[k];
    mu = static_cast<double>(x_[k] - lo_) / widthD_;
    mc = static_cast<double>(hi_ - x_[k]) / widthD_;
  }

  // The same at m = a (lower true) or m = b: the one-piece thresholds, their
  // one sum with a term more (within SumError() + ud). PrepareScreening
  // first.
  void ScreenInputsAtBound(bool lower, double& A, double& B, double& mu, double& mc) const {
    if (lower) {
      A = 0;
      mu = 0;
      mc = 1;
      B = s_ * std::log1p(static_cast<double>(x_[1] - lo_) / static_cast<double>(hi_ - x_[1])) + Ed_[1];
    } else {
      B = 0;
      mc = 0;
      mu = 1;
      A = s_ * std::log1p(static_cast<double>(hi_ - x_[s_]) / static_cast<double>(x_[s_] - lo_)) + Dd_[s_];
    }
  }

  At AtLowerBound() const { return Threshold(0, 0, x_[1] - lo_); }
  At AtUpperBound() const { return Threshold(s_, hi_ - x_[s_], 0); }

  // The threshold a fraction t into gap r (1 <= r < s).
  At InGap(std::int32_t r, extended t) const {
    const extended g = x_[r + 1] - x_[r];
    return Threshold(r, t * g, (1 - t) * g);
  }

 private:
  // The sample 1-based: x_[i] = X(i), i = 1..s.
  struct OneBased {
    std::span<const extended> v;
    extended operator[](std::int32_t i) const { return v[static_cast<std::size_t>(i) - 1]; }
  };

  std::int32_t s_;
  extended lo_, hi_, width_ = 1, lnWidth_ = 0, sLnS_ = 0;
  double sLnSd_ = 0, widthD_ = 1;
  OneBased x_;
  // D_[0..dTop_] and E_[eBottom_..s + 1] formed so far; Dd_, Ed_ their
  // images in double once prepared.
  std::unique_ptr<extended[]> D_, E_;
  mutable std::int32_t dTop_ = 1, eBottom_ = 0;
  mutable std::vector<double> Dd_, Ed_;
  std::int32_t secondLow_ = 0, secondHigh_ = 0;
};

// ---- GTSP ----

struct GTSPPoint {
  extended f = -kInf;  // unit-scale log-likelihood
  extended n1 = 0, n3 = 0;
  extended slope = 0;  // d f / d mu
};

GTSPPoint EvaluateGTSP(const Profile& pr, const Profile::At& t) {
  GTSPPoint p;
  const std::int32_t s = pr.size();
  const extended sx = s;
  const extended P = std::sqrt(t.A * t.mu);
  const extended Q = std::sqrt(t.B * t.mc);
  const extended K = P + Q;
  if (!(K > 0)) return p;
  p.f = pr.sLnS() - 2 * sx * std::log(K) + t.A + t.B;
  // n1 = s sqrt(mu)/(sqrt(A) K); with the left piece empty (A = 0) n1 runs
  // off unless m sits at a, where the left piece has no mass at all.
  p.n1 = t.A > 0 ? sx * std::sqrt(t.mu) / (std::sqrt(t.A) * K) : (t.mu > 0 ? kInf : 0);
  p.n3 = t.B > 0 ? sx * std::sqrt(t.mc) / (std::sqrt(t.B) * K) : (t.mc > 0 ? kInf : 0);
  // f' = (r (1 - n1) - s P/K)/mu + ((s - r)(n3 - 1) + s Q/K)/mc
  const extended r = t.r, rr = s - t.r;
  extended left = 0, right = 0;
  if (t.r > 0) left = std::isinf(p.n1) ? -kInf : (r * (1 - p.n1) - sx * P / K) / t.mu;
  if (t.r < s) right = std::isinf(p.n3) ? kInf : (rr * (p.n3 - 1) + sx * Q / K) / t.mc;
  p.slope = left + right;
  if (std::isnan(p.slope)) p.slope = 0;
  return p;
}

struct Best {
  bool valid = false;
  extended f = -kInf;
  Profile::At at;
  extended n1 = 0, n3 = 0, alpha = 1;
  void Offer(extended value, const Profile::At& t, extended p1, extended p3, extended al = 1) {
    if (std::isfinite(value) && (!valid || value > f)) {
      valid = true;
      f = value;
      at = t;
      n1 = p1;
      n3 = p3;
      alpha = al;
    }
  }
};

// The stationary maximum of the GTSP profile between fractions t0 < t1 of
// gap r, where the slope falls from positive to negative (Illinois steps on
// the slope, bisection when they stall).
void SolveGTSPInGap(const Profile& pr, std::int32_t r, extended t0, extended s0, extended t1, extended s1,
                    Best& best, Best* regular) {
  int side = 0;
  for (int it = 0; it < 200 && t1 - t0 > 4 * std::numeric_limits<extended>::epsilon() * t1; ++it) {
    extended t = (t0 * s1 - t1 * s0) / (s1 - s0);
    if (!(t > t0 && t < t1) || !std::isfinite(s0) || !std::isfinite(s1) || it % 8 == 7) t = (t0 + t1) / 2;
    const GTSPPoint p = EvaluateGTSP(pr, pr.InGap(r, t));
    if (p.slope > 0) {
      t0 = t;
      s0 = p.slope;
      if (side == 1) s1 /= 2;
      side = 1;
    } else if (p.slope < 0) {
      t1 = t;
      s1 = p.slope;
      if (side == -1) s0 /= 2;
      side = -1;
    } else {
      t0 = t1 = t;
    }
  }
  for (const extended t : {t0, t1}) {
    const Profile::At at = pr.InGap(r, t);
    const GTSPPoint p = EvaluateGTSP(pr, at);
    best.Offer(p.f, at, p.n1, p.n3);
    if (regular) regular->Offer(p.f, at, p.n1, p.n3);
  }
}

// ---- Screening in double ----
//
// Above a few thousand values most of the search's time went into forming
// the profile at every value in extended. The profile is formed there first
// in double, with a rigorous bound on its distance to the extended value;
// only thresholds whose bound reaches the best lower bound (or, for the
// slopes, whose sign the bound leaves open) are formed in extended, in the
// same order as before. The answer is the one the extended scan of every
// threshold gives, bit for bit.

// Doubles where the error analysis holds: no underflow or overflow in any
// product or quotient below.
bool Moderate(double x) { return x >= 0x1p-900 && x <= 0x1p900; }

// The GTSP profile's value and slope at a threshold with values on both
// sides (0 < r < s), in double, and bounds on their distance to
// EvaluateGTSP's values; ok is false where the analysis does not hold.
//
// Error analysis (ud = 2^-53, u = 2^-64), taking A and B within ud of the
// extended sums relative (the sums' images add their SumError(), which
// Profile::ScreenMargin covers), mu and mc within 4 ud of the extended
// threshold's (Profile::ScreenInputs). P = sqrt(A mu) and Q lie within 3.5 ud relative,
// K = P + Q within 4.5 ud, ln K within 4.5 ud + ud |ln K| (the logarithm
// within one unit of the last place); the value's four terms and three
// additions then stay within 16 ud of its scale
// |s ln s - s| + 2 s (1 + |ln K|) + A + B. n1 and n3 lie within 12 ud
// relative; each part of the slope within 24 ud of its scale
// (r (1 + n1) + s P/K)/mu, likewise on the right. The extended values lie
// within 16 u of the same scales from the exact ones: 64 ud covers both.
// next and nextErr are the slope with split r + 1 at the same threshold: the
// lower end of the gap above a value, whose A and B are the value's and
// whose mu and mc (formed from the value itself) lie within 2 u of the
// value's, far inside the margin.
struct GTSPScreen {
  bool ok = false;
  double f = 0, fErr = 0, slope = 0, slopeErr = 0, next = 0, nextErr = 0;
};

GTSPScreen ScreenGTSP(const Profile& pr, std::int32_t split, double A, double B, double mu, double mc) {
  GTSPScreen g;
  const std::int32_t s = pr.size();
  if (split <= 0 || split >= s) return g;
  if (!(Moderate(A) && Moderate(B) && Moderate(mu) && Moderate(mc))) return g;
  const double sx = s, r = split, rr = s - split;
  const double P = std::sqrt(A * mu), Q = std::sqrt(B * mc), K = P + Q;
  const double lnK = std::log(K);
  g.f = pr.sLnSd() - 2 * sx * lnK + A + B;
  const double margin = pr.ScreenMargin();
  g.fErr = margin * (std::fabs(pr.sLnSd()) + 2 * sx * (1 + std::fabs(lnK)) + A + B);
  const double n1 = sx * std::sqrt(mu) / (std::sqrt(A) * K);
  const double n3 = sx * std::sqrt(mc) / (std::sqrt(B) * K);
  const double pk = sx * P / K, qk = sx * Q / K;
  g.slope = (r * (1 - n1) - pk) / mu + (rr * (n3 - 1) + qk) / mc;
  g.slopeErr = margin * ((r * (1 + n1) + pk) / mu + (rr * (1 + n3) + qk) / mc);
  g.next = ((r + 1) * (1 - n1) - pk) / mu + ((rr - 1) * (n3 - 1) + qk) / mc;
  g.nextErr = margin * (((r + 1) * (1 + n1) + pk) / mu + ((rr - 1) * (1 + n3) + qk) / mc);
  g.ok = std::isfinite(g.f) && std::isfinite(g.fErr) && std::isfinite(g.slope) && std::isfinite(g.slopeErr) &&
         std::isfinite(g.next) && std::isfinite(g.nextErr);
  return g;
}

// The GTSP profile's value alone in double, where a piece may also be empty
// (A mu or B mc 0: the values at the ends of the sample and the bounds a and
// b), with the same bound as ScreenGTSP's; false where it does not hold.
bool ScreenGTSPValue(const Profile& pr, double A, double B, double mu, double mc, double& lo, double& hi) {
  if (!(A >= 0 && B >= 0 && mu >= 0 && mc >= 0)) return false;
  const double am = A * mu, bm = B * mc;
  if (!((am == 0 || Moderate(am)) && (bm == 0 || Moderate(bm)) && Moderate(A + B))) return false;
  const double K = std::sqrt(am) + std::sqrt(bm);
  if (!Moderate(K)) return false;
  const double sx = pr.size(), lnK = std::log(K);
  const double f = pr.sLnSd() - 2 * sx * lnK + A + B;
  const double err = pr.ScreenMargin() * (std::fabs(pr.sLnSd()) + 2 * sx * (1 + std::fabs(lnK)) + A + B);
  lo = f - err;
  hi = f + err;
  return std::isfinite(lo) && std::isfinite(hi);
}

// m at a or b: the one-piece power density (the empty piece's power plays no
// part, so it takes the other's).
void OfferAtBound(const Profile& pr, const Profile::At& at, Best& best) {
  GTSPPoint p = EvaluateGTSP(pr, at);
  if (at.r == 0) p.n1 = p.n3;
  if (at.r == pr.size()) p.n3 = p.n1;
  best.Offer(p.f, at, p.n1, p.n3);
}

// SearchGTSP with one cut a gap (s >= 1024), the values screened in double.
void SearchGTSPScreened(const Profile& pr, bool anyRegular, std::int32_t lowOk, std::int32_t highOk, Best& best,
                        Best& regular) {
  const std::int32_t s = pr.size();
  auto inRule = [&](std::int32_t k) {
    return anyRegular && pr.value(k) >= pr.value(lowOk) && pr.value(k) <= pr.value(highOk);
  };
  // Each distinct value's threshold (split: the values below it) in double;
  // the largest lower bounds on the values, over all and within the rule.
  // Kept per value: the upper bound on the value (+infinity where the
  // screening does not hold), whether the slope is surely >= 0, and for the
  // gap above it whether the slope at its lower end is surely <= 0 (1), may
  // be positive (2) or was not screened (0).
  std::vector<double> upper(static_cast<std::size_t>(s) + 1, HUGE_VAL);
  std::vector<unsigned char> rising(static_cast<std::size_t>(s) + 1);
  std::vector<unsigned char> gapStart(static_cast<std::size_t>(s) + 1);
  double floor = -HUGE_VAL, floorRule = -HUGE_VAL;
  pr.PrepareScreening();
  for (std::int32_t k = 1; k <= s; ++k) {
    if (k > 1 && pr.value(k) == pr.value(k - 1)) continue;
    double A = 0, B = 0, mu = 0, mc = 0;
    pr.ScreenInputs(k, A, B, mu, mc);
    const GTSPScreen g = ScreenGTSP(pr, k - 1, A, B, mu, mc);
    double lo = 0, hi = 0;
    if (g.ok) {
      lo = g.f - g.fErr;
      hi = g.f + g.fErr;
      rising[k] = g.slope - g.slopeErr >= 0;
      if (k < s) gapStart[k] = g.next + g.nextErr <= 0 ? 1 : 2;
    } else if (!ScreenGTSPValue(pr, A, B, mu, mc, lo, hi)) {
      continue;
    }
    upper[k] = hi;
    floor = std::max(floor, lo);
    if (inRule(k)) floorRule = std::max(floorRule, lo);
  }
  // m at a and at b: their upper bounds (+infinity where unscreened), and
  // their lower bounds in the floor, as candidates for the best.
  double boundUpper[2] = {HUGE_VAL, HUGE_VAL};
  for (int i = 0; i < 2; ++i) {
    double A = 0, B = 0, mu = 0, mc = 0, lo = 0, hi = 0;
    pr.ScreenInputsAtBound(i == 0, A, B, mu, mc);
    if (!ScreenGTSPValue(pr, A, B, mu, mc, lo, hi)) continue;
    boundUpper[i] = hi;
    floor = std::max(floor, lo);
  }
  // In extended, in order, the values that may be the best: their slopes
  // kept for the gaps (written only where formed).
  const std::unique_ptr<extended[]> slopeAtValue(new extended[static_cast<std::size_t>(s) + 1]);
  std::vector<unsigned char> formed(static_cast<std::size_t>(s) + 1);
  auto form = [&](std::int32_t k) {
    const Profile::At at = pr.AtValue(k - 1, k);
    const GTSPPoint p = EvaluateGTSP(pr, at);
    slopeAtValue[k] = p.slope;
    formed[k] = 1;
    return std::make_pair(at, p);
  };
  for (std::int32_t k = 1; k <= s; ++k) {
    if (k > 1 && pr.value(k) == pr.value(k - 1)) continue;
    const bool rule = inRule(k);
    if (upper[k] < floor && !(rule && upper[k] >= floorRule)) continue;
    const auto [at, p] = form(k);
    best.Offer(p.f, at, p.n1, p.n3);
    if (rule) regular.Offer(p.f, at, p.n1, p.n3);
  }
  for (int i = 0; i < 2; ++i) {
    if (boundUpper[i] < floor) continue;
    OfferAtBound(pr, i == 0 ? pr.AtLowerBound() : pr.AtUpperBound(), best);
  }
  // A gap is solved where the slope at its lower end (split r) is positive
  // and at its upper end negative; the signs the screening settles are not
  // formed in extended.
  for (std::int32_t r = 1; r < s; ++r) {
    if (!(pr.value(r + 1) > pr.value(r))) continue;
    if (rising[r + 1] || gapStart[r] == 1) continue;
    if (gapStart[r] == 0) {
      // Split r at value r: the value's sums and distances.
      double A = 0, B = 0, mu = 0, mc = 0;
      pr.ScreenInputs(r, A, B, mu, mc);
      const GTSPScreen low = ScreenGTSP(pr, r, A, B, mu, mc);
      if (low.ok && low.slope + low.slopeErr <= 0) continue;
    }
    const Profile::At lowEnd = pr.InGap(r, 0);
    const extended s0 = EvaluateGTSP(pr, lowEnd).slope;
    if (!formed[r + 1]) form(r + 1);
    const extended s1 = slopeAtValue[r + 1];
    const bool rule = anyRegular && r >= lowOk && r + 1 <= highOk;
    if (s0 > 0 && s1 < 0) SolveGTSPInGap(pr, r, 0, s0, 1, s1, best, rule ? &regular : nullptr);
  }
}

void SearchGTSP(const Profile& pr, Best& best, Best& regular, bool screened) {
  const std::int32_t s = pr.size();
  const std::int32_t lowOk = pr.secondLow(), highOk = pr.secondHigh();
  // The rule's range of m: from the second smallest distinct value to the
  // second largest.
  const bool anyRegular = lowOk > 0 && highOk > 0 && pr.value(lowOk) <= pr.value(highOk);
  // With one cut a gap the slope at its upper end is that at the next value
  // with the gap's split, formed here once.
  const int cuts = std::max(1, kSlopeSamples / (s + 1));
  if (cuts == 1 && screened) return SearchGTSPScreened(pr, anyRegular, lowOk, highOk, best, regular);
  std::vector<extended> slopeAtValue(cuts == 1 ? static_cast<std::size_t>(s) + 1 : 0);
  // Every distinct value (split: the values below it), and the bounds.
  for (std::int32_t k = 1; k <= s; ++k) {
    if (k > 1 && pr.value(k) == pr.value(k - 1)) continue;
    const Profile::At at = pr.AtValue(k - 1, k);
    const GTSPPoint p = EvaluateGTSP(pr, at);
    if (cuts == 1) slopeAtValue[k] = p.slope;
    best.Offer(p.f, at, p.n1, p.n3);
    if (anyRegular && pr.value(k) >= pr.value(lowOk) && pr.value(k) <= pr.value(highOk))
      regular.Offer(p.f, at, p.n1, p.n3);
  }
  // m at a or b: the one-piece power densities (the empty piece's power
  // plays no part).
  for (const Profile::At& at : {pr.AtLowerBound(), pr.AtUpperBound()}) OfferAtBound(pr, at, best);
  // Stationary maxima inside the gaps between distinct neighbours.
  for (std::int32_t r = 1; r < s; ++r) {
    if (!(pr.value(r + 1) > pr.value(r))) continue;
    const bool inRule = anyRegular && r >= lowOk && r + 1 <= highOk;
    GTSPPoint prev = EvaluateGTSP(pr, pr.InGap(r, 0));
    extended tPrev = 0;
    for (int c = 1; c <= cuts; ++c) {
      const extended t = static_cast<extended>(c) / cuts;
      // InGap(r, 1) is AtValue(r, r + 1), the value's own threshold.
      const extended slope = cuts == 1 ? slopeAtValue[r + 1] : EvaluateGTSP(pr, pr.InGap(r, t)).slope;
      if (prev.slope > 0 && slope < 0) SolveGTSPInGap(pr, r, tPrev, prev.slope, t, slope, best, inRule ? &regular : nullptr);
      prev.slope = slope;
      tPrev = t;
    }
  }
}

// ---- UTSP ----

// The profile with split r at a threshold (both pieces' powers and the
// weight r/s at their maxima); -inf where a piece with values has A or B 0.
extended UTSPValue(const Profile::At& t, std::int32_t s, extended& n1, extended& n3, extended& alpha) {
  const std::int32_t r = t.r;
  const extended rl = r, rr = s - r, sx = s;
  extended f = 0;
  n1 = n3 = 0;
  alpha = 1;
  // Each piece: k ln(k/s) + k ln n - k + A - k ln mu with n = k/A, its
  // three logarithms taken as one, ln(n k / (s mu)).
  if (r > 0) {
    if (!(t.A > 0)) return kInf;
    n1 = rl / t.A;
    f += rl * std::log(n1 * rl / (sx * t.mu)) - rl + t.A;
  }
  if (r < s) {
    if (!(t.B > 0)) return kInf;
    n3 = rr / t.B;
    f += rr * std::log(n3 * rr / (sx * t.mc)) - rr + t.B;
  }
  if (r > 0 && r < s) alpha = (rl * t.mc * n1) / (rr * t.mu * n3);
  return f;
}

// The split at which the values equal to m are counted on the side where
// the density is larger (as Density does at m): left when alpha > 1.
std::int32_t EffectiveSplit(const Profile& pr, std::int32_t r, extended m, extended alpha) {
  const std::int32_t s = pr.size();
  if (alpha > 1) {
    while (r < s && pr.value(r + 1) == m) ++r;
  } else if (alpha < 1) {
    while (r > 0 && pr.value(r) == m) --r;
  }
  return r;
}

// Bounds in double on the values SearchUTSP forms at the threshold m = X(k)
// with the values equal to m (X(k..last), run of them) counted left of m or
// right of it (splits k - 1 and last): lo <= value <= hi for each split with
// values on both sides (0 < r < s); ok is false where the analysis does not
// hold. Both splits have the same A and B (a value equal to m adds 0 to
// either) and mu and mc within 2 u of each other. Counted on the side of the smaller density,
// the run adds run |ln alpha|: split k - 1 when alpha > 1, split last when
// alpha < 1.
//
// Error analysis (ud = 2^-53, u = 2^-64), taking A and B within ud of the
// extended sums relative (the sums' images add their SumError(), which
// Profile::ScreenMargin covers), mu and mc within 4 ud of the extended
// threshold's (Profile::ScreenInputs); each logarithm's argument lies within 9 ud
// relative, the logarithm within 9 ud + ud |ln|, and the value's terms and
// five additions within 24 ud of its scale
// r (1 + |ln|) + (s - r)(1 + |ln|) + A + B; ln alpha = l1 - l2 (the two
// logarithms' arguments' quotient) within 20 ud (1 + |l1| + |l2|). The
// extended values lie within 16 u of the same scales: 64 ud covers both.
struct UTSPScreen {
  bool ok = false;
  double lo = 0, hi = 0;
};

void ScreenUTSP(const Profile& pr, std::int32_t k, std::int32_t last, UTSPScreen out[2]) {
  out[0] = out[1] = UTSPScreen{};
  const std::int32_t s = pr.size();
  double A = 0, B = 0, mu = 0, mc = 0;
  pr.ScreenInputs(k, A, B, mu, mc);
  if (!(Moderate(A) && Moderate(B) && Moderate(mu) && Moderate(mc))) return;
  const double sx = s, run = last - k + 1, smu = sx * mu, smc = sx * mc;
  const double margin = pr.ScreenMargin();
  for (int side = 0; side < 2; ++side) {
    const std::int32_t r = side == 0 ? k - 1 : last;
    if (r <= 0 || r >= s) continue;
    const double rl = r, rr = s - r;
    const double l1 = std::log(rl / A * rl / smu), l2 = std::log(rr / B * rr / smc);
    const double f = ((rl * l1 - rl + A) + rr * l2) - rr + B;
    const double err = margin * (rl * (1 + std::fabs(l1)) + rr * (1 + std::fabs(l2)) + A + B);
    const double lnAlpha = l1 - l2;
    const double la = std::fabs(lnAlpha);
    const double laErr = margin * (1 + std::fabs(l1) + std::fabs(l2));
    // The jump: certain where alpha lies clearly on one side of 1, else
    // anything from none to all of it.
    double addLo = 0, addHi = 0;
    const bool above = lnAlpha > laErr, below = lnAlpha < -laErr;
    if ((side == 0 && above) || (side == 1 && below)) {
      addLo = run * (la - laErr);
      addHi = run * (la + laErr);
    } else if (!above && !below) {
      addHi = run * (la + laErr);
    }
    UTSPScreen& u = out[side];
    u.lo = f - err + addLo;
    u.hi = f + err + addHi;
    u.ok = std::isfinite(u.lo) && std::isfinite(u.hi) && std::isfinite(err);
  }
}

void SearchUTSP(const Profile& pr, Best& regular, bool screened) {
  const std::int32_t s = pr.size();
  const std::int32_t lowOk = pr.secondLow(), highOk = pr.secondHigh();
  if (lowOk == 0 || highOk == 0 || pr.value(lowOk) > pr.value(highOk)) return;
  // m at each value from the second smallest distinct value to the second
  // largest (the profile is convex in m within a gap, so no point inside one
  // beats both its ends), the values equal to m in the left piece or in the
  // right one. Counted on the side of the smaller density, such a value
  // gains the jump |ln alpha| when the fitted density counts it on the
  // other, as Density does at m.
  auto each = [&](auto&& visit) {
    for (std::int32_t k = lowOk; k <= highOk; ++k) {
      if (pr.value(k) == pr.value(k - 1)) continue;
      std::int32_t last = k;
      while (last < s && pr.value(last + 1) == pr.value(k)) ++last;
      visit(k, last, k - 1);
      visit(k, last, last);
    }
  };
  auto offer = [&](const Profile::At& at) {
    extended n1 = 0, n3 = 0, alpha = 1;
    extended f = UTSPValue(at, s, n1, n3, alpha);
    const std::int32_t moved = EffectiveSplit(pr, at.r, at.m, alpha) - at.r;
    if (moved != 0) f += std::abs(moved) * std::fabs(std::log(alpha));
    regular.Offer(f, at, n1, n3, alpha);
  };
  if (!screened) {
    each([&](std::int32_t k, std::int32_t, std::int32_t r) { offer(pr.AtValue(r, k)); });
    return;
  }
  // The bounds in double first; then in extended, in order, the thresholds
  // whose upper bound reaches the largest lower bound.
  // Kept per threshold: the upper bound (+infinity where the screening
  // does not hold).
  // The sums' images are not prepared: the regular fit's limit (m at X(1))
  // needs E nearly whole anyway, and rounding the extended sums, formed here
  // whole, costs less than forming images of both.
  pr.D(s);
  pr.E(1);
  std::vector<double> upper;
  upper.reserve(2 * static_cast<std::size_t>(highOk - lowOk + 1));
  double floor = -HUGE_VAL;
  UTSPScreen pair[2];
  each([&](std::int32_t k, std::int32_t last, std::int32_t r) {
    if (r == k - 1) ScreenUTSP(pr, k, last, pair);
    const UTSPScreen& u = pair[r == k - 1 ? 0 : 1];
    upper.push_back(u.ok ? u.hi : HUGE_VAL);
    if (u.ok) floor = std::max(floor, u.lo);
  });
  std::size_t i = 0;
  each([&](std::int32_t k, std::int32_t, std::int32_t r) {
    if (upper[i++] < floor) return;
    offer(pr.AtValue(r, k));
  });
}

// ---- TSP and triangular ----

void SearchTSP(const Profile& pr, bool triangular, Best& best) {
  const std::int32_t s = pr.size();
  const extended sx = s;
  auto offer = [&](const Profile::At& at) {
    const extended L = at.A + at.B;  // minus the log product
    if (triangular) {
      best.Offer(sx * std::log(extended(2)) - L, at, 2, 2);
    } else if (L > 0) {
      const extended n = sx / L;
      best.Offer(sx * std::log(n) - sx + L, at, n, n);
    }
  };
  for (std::int32_t k = 1; k <= s; ++k) {
    if (k > 1 && pr.value(k) == pr.value(k - 1)) continue;
    offer(pr.AtValue(k - 1, k));
  }
  // Within gap r the log product is convex in m with its minimum at
  // mu = r/s (the n <= 1 side); at the bounds m = a or b.
  offer(pr.AtLowerBound());
  offer(pr.AtUpperBound());
  for (std::int32_t r = 1; r < s; ++r) {
    const extended m = pr.lower() + pr.width() * (static_cast<extended>(r) / sx);
    if (m > pr.value(r) && m < pr.value(r + 1)) offer(pr.Threshold(r, m - pr.value(r), pr.value(r + 1) - m));
  }
}

// The log-likelihood of fit as SampleLogLik sums it, the sums of the
// logarithms taken from the threshold's running sums instead of s logarithms
// more: over the values counted left of m, sum ln((x - a)/(m - a)) = -A, over
// the others -B (values equal to m add 0 on either side, so the split's
// position within them does not matter).
extended LogLikFromSums(const FittedDistribution& fit, std::int32_t s, std::int32_t split, extended A, extended B) {
  const extended width = fit.B - fit.A;
  const extended mu = (fit.M - fit.A) / width, mc = (fit.B - fit.M) / width;
  const extended w = fit.N1 * fit.N3 / (fit.Alpha * mu * fit.N3 + mc * fit.N1);
  const extended lnLeft = std::log(w * fit.Alpha), lnRight = std::log(w);
  const extended n = static_cast<extended>(s);
  extended ll = -n * std::log(width);
  if (split > 0) ll += split * lnLeft + (fit.N1 - 1) * -A;
  if (split < s) ll += (n - split) * lnRight + (fit.N3 - 1) * -B;
  return ll;
}

ModelFit FitOf(const Best& b, FitModel model, const Profile& pr) {
  ModelFit fit;
  fit.Fit = {model, pr.lower(), b.at.m, pr.upper(), b.n1, b.n3, b.alpha};
  fit.Split = model == FitModel::UTSP ? EffectiveSplit(pr, b.at.r, b.at.m, b.alpha) : b.at.r;
  const extended profile = b.f - pr.size() * pr.lnWidth();
  // The fit's own log-likelihood from its parameters; the profile's value
  // where a power runs off.
  const extended direct = std::isfinite(b.n1) && std::isfinite(b.n3) && std::isfinite(b.alpha) && b.alpha > 0
                              ? LogLikFromSums(fit.Fit, pr.size(), fit.Split, b.at.A, b.at.B)
                              : profile;
  fit.LogLik = std::isfinite(direct) ? direct : profile;
  return fit;
}

}  // namespace

ModelBestFit FindFixedBoundsBestFit(ModelChoice model, std::span<const extended> sample, extended a, extended b,
                                    bool screened) {
  if (sample.empty() || !(sample.front() < sample.back()))
    throw SampleRefusal("The best fit needs at least two distinct values");
  if (!(a < sample.front()) || !(b > sample.back()) || !std::isfinite(a) || !std::isfinite(b))
    throw SampleRefusal("The bounds must enclose the sample");
  const Profile pr(sample, a, b);
  const std::int32_t s = pr.size();
  ModelBestFit out;
  out.Model = model;
  Best best, regular;
  switch (model) {
    case ModelChoice::FixedTriangular:
    case ModelChoice::FixedTSP: {
      const bool triangular = model == ModelChoice::FixedTriangular;
      SearchTSP(pr, triangular, best);
      out.Best = FitOf(best, triangular ? FitModel::Triangular : FitModel::TSP, pr);
      out.BestLogLik = out.Best.LogLik;
      break;
    }
    case ModelChoice::FixedGTSP: {
      SearchGTSP(pr, best, regular, screened);
      out.Best = FitOf(best, FitModel::GTSP, pr);
      out.BestLogLik = out.Best.LogLik;
      if (std::isinf(best.n1) || std::isinf(best.n3)) {
        out.Kind = BestFitKind::Limit;
        out.Limit = std::isinf(best.n1) ? LimitShape::LeftPowerRunsOff : LimitShape::RightPowerRunsOff;
        out.Rule = RegularRule::TwoValuesEachSide;
        if (regular.valid) out.Regular = FitOf(regular, FitModel::GTSP, pr);
      }
      break;
    }
    case ModelChoice::FixedUTSP: {
      // Only the values equal to X(1) left of m, m -> X(1) from above: n1 and
      // alpha grow without bound, and so does the log-likelihood.
      std::int32_t run = 1;
      while (run < s && pr.value(run + 1) == pr.value(1)) ++run;
      const Profile::At at = pr.AtValue(run, 1);
      out.Kind = BestFitKind::Unbounded;
      out.Limit = LimitShape::LeftPowerRunsOff;
      out.Best.Fit = UTSPFit(a, at.m, b, kInf, at.B > 0 ? (s - run) / at.B : kInf, kInf);
      out.Best.Split = run;
      out.Best.LogLik = kInf;
      out.BestLogLik = kInf;
      out.Rule = RegularRule::TwoValuesEachSide;
      SearchUTSP(pr, regular, screened);
      if (regular.valid) out.Regular = FitOf(regular, FitModel::UTSP, pr);
      break;
    }
    default:
      throw SampleRefusal("Not a fixed-bounds model");
  }
  return out;
}

extended SampleLogLik(const FittedDistribution& fit, std::span<const extended> sample, std::int32_t split) {
  const extended width = fit.B - fit.A;
  const extended mu = (fit.M - fit.A) / width, mc = (fit.B - fit.M) / width;
  const extended w = fit.N1 * fit.N3 / (fit.Alpha * mu * fit.N3 + mc * fit.N1);
  const extended lnLeft = std::log(w * fit.Alpha), lnRight = std::log(w);
  extended sumLeft = 0, sumRight = 0;
  std::int32_t left = 0;
  for (std::int32_t i = 1; i <= static_cast<std::int32_t>(sample.size()); ++i) {
    const extended x = sample[i - 1];
    if (i <= split) {
      ++left;
      sumLeft += std::log((x - fit.A) / (fit.M - fit.A));
    } else {
      sumRight += std::log((fit.B - x) / (fit.B - fit.M));
    }
  }
  const extended n = static_cast<extended>(sample.size());
  extended ll = -n * std::log(width);
  if (left > 0) ll += left * lnLeft + (fit.N1 - 1) * sumLeft;
  if (left < n) ll += (n - left) * lnRight + (fit.N3 - 1) * sumRight;
  return ll;
}

}  // namespace ostrevy
