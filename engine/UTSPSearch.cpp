// GTSP/UTSP estimation with fixed bounds: an alternating search that updates
// n1, n3 and alpha in closed form and then scans every gap between neighbouring
// observations for the best threshold, until the best log-likelihood of an
// iteration changes by no more than 1e-9.
//
// One iteration costs O(s): the logarithms of the sample are taken once per
// estimate, the sums SL and SR of every split come from prefix and suffix
// sums, and ln n1, ln n3, ln alpha once per iteration. The prefix sums are
// bitwise the sums formed afresh; the suffix sums differ from them by
// rounding. So that rounding never changes which gap wins, every gap whose
// value lies within a rigorous rounding bound of the best is evaluated again
// with its right sum formed afresh, and those values decide -- as long as
// there are at most UTSPPlainNearTies of them. More near-ties than that (a
// sample whose values agree to rounding over long runs) would make the scan
// quadratic; their winner is decided by rounding noise alone, so it is then
// decided instead by values formed from compensated sums, which are at least
// as accurate as the sums formed afresh, ties to the first gap.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Faults.h"
#include "engine/Literal.h"
#include "engine/UTSPScreen.h"
#include "engine/UTSPSearch.h"
#include "engine/UTSPTerms.h"
#include "engine/WorkCancel.h"
#include "sample/SampleStore.h"

namespace ostrevy {

namespace {

constexpr extended kTolerance = 1e-9L;
constexpr extended kUnitRoundoff = std::numeric_limits<extended>::epsilon() / 2;

// Per-estimate logarithms of the sample and their running sums.
struct SampleLogs {
  std::vector<extended> LnZ;     // ln Z[i], i = 1..s
  std::vector<extended> Ln1mZ;   // ln(1 - Z[i])
  // The running sums SL(k) = sum ln Z[i], i = 1..k (ascending: equal to
  // SumLogLeft) and SR(k) = sum ln(1 - Z[i]), i = k+1..s (accumulated
  // downwards), kept every kStride splits; the others are formed again from
  // the nearest kept one with the same additions in the same order, hence
  // the same bits, in a sixteenth of the memory (fresh memory costs a page
  // fault every 4 KiB, more than the additions).
  static constexpr std::int32_t kStride = 16;
  std::int32_t S = 0;
  std::vector<extended> SLKept, SRKept;  // SL and SR at j kStride (SR below s)
  extended SL(std::int32_t k) const {
    const std::int32_t base = k / kStride * kStride;
    extended v = SLKept[base / kStride];
    for (std::int32_t i = base + 1; i <= k; ++i) v = v + LnZ[i];
    return v;
  }
  extended SR(std::int32_t k) const {
    std::int32_t top = (k + kStride - 1) / kStride * kStride;
    extended v = 0;  // SR(s)
    if (top >= S) {
      top = S;
    } else {
      v = SRKept[top / kStride];
    }
    for (std::int32_t i = top - 1; i >= k; --i) v = v + Ln1mZ[i + 1];
    return v;
  }
  // The same sums, compensated (each within about one rounding of the exact
  // sum of the logarithms); filled on first need.
  std::vector<extended> SLc, SRc;
};

// visit(k, SL(k), SR(k)) for k = first..last ascending: SL running upwards,
// SR formed downwards a block of kStride at a time from the next kept one
// (the same recursions as SampleLogs's, hence the same bits).
template <class Visit>
void ForEachSplit(const SampleLogs& L, std::int32_t first, std::int32_t last, Visit&& visit) {
  constexpr std::int32_t n = SampleLogs::kStride;
  extended right[n];  // SR(start + j)
  extended sl = 0;
  std::int32_t start = first;
  for (std::int32_t k = first; k <= last; ++k) {
    sl = k == first ? L.SL(k) : sl + L.LnZ[k];
    if (k == first || k % n == 0) {
      start = k;
      const std::int32_t end = std::min(last, k / n * n + n - 1);
      right[end - start] = L.SR(end);
      for (std::int32_t j = end - 1; j >= start; --j) right[j - start] = right[j - start + 1] + L.Ln1mZ[j + 1];
    }
    visit(k, sl, right[k - start]);
  }
}

// Neumaier's compensated sum: Add(x) keeps the rounding error of each step.
struct CompensatedSum {
  extended Sum = 0, Err = 0;
  void Add(extended x) {
    const extended t = Sum + x;
    Err += std::fabs(Sum) >= std::fabs(x) ? (Sum - t) + x : (x - t) + Sum;
    Sum = t;
  }
  extended Value() const { return Sum + Err; }
};

void FillCompensatedSums(SampleLogs& L, std::int32_t s) {
  if (!L.SLc.empty()) return;
  L.SLc.assign(s + 1, 0);
  L.SRc.assign(s + 1, 0);
  CompensatedSum left, right;
  for (std::int32_t i = 1; i <= s; ++i) {
    left.Add(L.LnZ[i]);
    L.SLc[i] = left.Value();
  }
  for (std::int32_t k = s - 1; k >= 0; --k) {
    right.Add(L.Ln1mZ[k + 1]);
    L.SRc[k] = right.Value();
  }
}

// Gap k's ends and their logarithms (read only for ends strictly inside (0, 1)).
struct GapEnds {
  extended Lo, Hi, LnLo, Ln1mLo, LnHi, Ln1mHi;
};

// Per-iteration parameters with their logarithms taken on first use.
struct Params {
  std::int32_t S;
  extended N1, N3, Alpha;
  utsp::LazyLn LnN1, LnN3, LnAlpha;
  Params(std::int32_t s, extended n1, extended n3, extended alpha)
      : S(s), N1(n1), N3(n3), Alpha(alpha), LnN1(n1), LnN3(n3), LnAlpha(alpha) {}
};

// One pass over gap k in one arithmetic mode (checked or unchecked): its best
// threshold for the given sums, trying the lower end, then the upper
// end, then each admissible candidate, each replacing the best only when
// strictly greater. AbsMax receives the largest term scale seen. LoW and HiW
// carry the sixth term's logarithm at the ends between neighbouring gaps.
// Unchecked, returns false when a step was not finite.
template <bool kChecked>
bool ScanGap(std::int32_t k, Params& p, const GapEnds& e, extended SL, extended SR, extended& BestM,
             extended& GapLogLik, extended& AbsMax, utsp::LnCache* LoW, utsp::LnCache* HiW) {
  utsp::GapCandidates c;
  if (!utsp::CandidatesInGap<kChecked>(k, p.S, p.N1, p.N3, p.Alpha, c)) return false;
  extended scale = 0;
  bool finite = true;
  auto eval = [&](extended m, extended lnM, extended ln1mM, utsp::LnCache* w) {
    const extended v = utsp::LogLikTerms<kChecked>(k, p.S, m, p.N1, p.N3, p.Alpha, SL, SR, p.LnN1, p.LnN3,
                                                   p.LnAlpha, lnM, ln1mM, &scale, w);
    if (!kChecked && !utsp::Finite(v)) finite = false;
    if (scale > AbsMax) AbsMax = scale;
    return v;
  };
  extended best = eval(e.Lo, e.LnLo, e.Ln1mLo, LoW);
  if (!finite) return false;
  extended bestM = e.Lo;
  const extended vHi = eval(e.Hi, e.LnHi, e.Ln1mHi, HiW);
  if (!finite) return false;
  if (vHi > best) {
    best = vHi;
    bestM = e.Hi;
  }
  for (int j = 0; j < 3; ++j) {
    if (!c.Has[j]) continue;
    const extended m = c.C[j];
    if (!(e.Lo < m && m < e.Hi)) continue;
    const extended v = eval(m, Ln(m), Ln(1 - m), nullptr);
    if (!finite) return false;
    if (v > best) {
      best = v;
      bestM = m;
    }
  }
  BestM = bestM;
  GapLogLik = best;
  return true;
}

// The gap is worked through fast and, should a step not be finite, again
// checked, which raises the fault the first failing step gives. Both give
// bitwise equal values.
extended BestInGap(std::int32_t k, Params& p, const GapEnds& e, extended SL, extended SR, extended& GapLogLik,
                   extended& AbsMax, utsp::LnCache* LoW = nullptr, utsp::LnCache* HiW = nullptr) {
  extended m = 0;
  FastThenChecked(
      [&](auto checked) { return ScanGap<checked>(k, p, e, SL, SR, m, GapLogLik, AbsMax, LoW, HiW); });
  return m;
}


// Whether the start can come from the search's logarithms: at least two
// values, every one in [1e-300, 1 - 1e-300] (so no logarithm, quotient or
// sum below can fault, over- or underflow).
bool StartScreenable(StandardisedSample Z, std::int32_t s) {
  return s >= 2 && Z[1] >= 1e-300L && 1 - Z[s] >= 1e-300L && Z[1] <= Z[s];
}

// MaxLogM(1, s, 0, 1) where the logarithms settle it: the log product of
// candidate r (the left terms ln(Z[i]/Z[r]), i < r, then the right terms
// ln((1 - Z[i])/(1 - Z[r])), i > r) is, from the running sums,
//   e(r) = (SL[r-1] - (r-1) ln Z[r]) + (SR[r] - (s-r) ln(1 - Z[r])).
// With S(r) = |SL[r-1]| + (r-1)|ln Z[r]| + |SR[r]| + (s-r)|ln(1 - Z[r])| (all
// the logarithms are <= 0) and u = 2^-64: the logarithms lie within 2u of
// theirs relative, the running sums within (s + 2) u S(r) of the exact sums,
// the rest adds a few u S(r); the value formed afresh lies within
// (s + 2) u S(r) + s u of the same exact value (each term's quotient and
// logarithm, then s additions). B(r) = 8 (s + 8) u (S(r) + 1) bounds the
// difference. Where one candidate alone can reach the largest e(r) - B(r),
// it is MaxLogM's index (the first largest) and its value is formed afresh
// with the literal form's operations, MaxLogM's bits; otherwise false.
bool StartFromLogs(StandardisedSample Z, std::int32_t s, const SampleLogs& L, extended& M0, std::int32_t& R) {
  const extended factor = 8 * (static_cast<extended>(s) + 8) * kUnitRoundoff * (1 + 0x1p-20L);
  // One pass: the largest lower bound, and the two largest upper bounds
  // (the first with its index). The candidate reaching the largest lower
  // bound reaches it with its upper bound too, so it is the only one left
  // when the second largest upper bound lies below it.
  constexpr extended kNone = -std::numeric_limits<extended>::infinity();
  extended floor = kNone, top = kNone, second = kNone;
  std::int32_t winner = 0;
  extended slBefore = 0;  // SL(r - 1)
  ForEachSplit(L, 0, s, [&](std::int32_t r, extended sl, extended sr) {
    if (r >= 1) {
      const extended left = slBefore - (r - 1) * L.LnZ[r];
      const extended right = sr - (s - r) * L.Ln1mZ[r];
      const extended bound = factor * ((std::fabs(slBefore) + (r - 1) * std::fabs(L.LnZ[r])) +
                                       (std::fabs(sr) + (s - r) * std::fabs(L.Ln1mZ[r])) + 1);
      const extended v = left + right;
      floor = std::max(floor, v - bound);
      const extended high = v + bound;
      if (high > top) {
        second = top;
        top = high;
        winner = r;
      } else if (high > second) {
        second = high;
      }
    }
    slBefore = sl;
  });
  if (winner == 0 || !(second < floor)) return false;
  R = winner;
  M0 = LiteralLogM(Z, R, 1, s, 0, 1);
  return true;
}

// The bound on the difference between a gap's fast and plain values (see the
// threshold scan).
extended NearBound(std::int32_t s, extended n3, extended SR0, extended absMax) {
  const extended sx = static_cast<extended>(s);
  return 1.01L * std::fabs(n3 - 1) * 2.02L * sx * kUnitRoundoff * std::fabs(SR0) + 16 * kUnitRoundoff * absMax;
}

// The threshold scan of one iteration on the gaps the screening cannot rule
// out. scanGap(k, lo, hi) forms gap k's fast value as the plain scan does
// (and raises its faults); gaps 0 and s are always formed, the others when
// their upper bound reaches the floor's lower bound, their scale bound the
// largest scale's lower bound, or their quadratic may degenerate. Gaps are
// formed in ascending order, so a fault is the plain scan's first. Returns
// false (nothing decided) when a check of the bounds fails; top and absMax
// then come from the gaps formed, bitwise the plain scan's values.
template <class ScanGap>
bool ScanScreened(std::int32_t s, extended n1, extended n3, extended alpha, extended SLs, extended SR0,
                  utsp::ScreenSample& screen, utsp::GapBounds& b, ScanGap& scanGap, extended& absMax,
                  extended& top, std::vector<std::int32_t>& scanned) {
  utsp::ScreenGaps(screen, n1, n3, alpha, b);
  absMax = 0;
  scanned.clear();
  scanned.push_back(0);
  const extended v0 = scanGap(0, nullptr, nullptr);
  // Lower bounds on the best value and on the largest scale; an upper bound
  // on the largest scale (gap s from its own terms: at most twice their
  // magnitudes at its ends, as for the interior gaps).
  extended lowTop = std::max(v0, static_cast<extended>(b.MaxLow));
  extended lowScale = std::max(absMax, static_cast<extended>(b.MaxScaleLow));
  extended highScale = std::max(absMax, static_cast<extended>(b.MaxScaleHigh));
  const extended sx = static_cast<extended>(s);
  const extended lnW = std::max(std::fabs(static_cast<extended>(b.LastWeight)), std::fabs(std::log(alpha * n3)));
  const extended scaleS = 2 * (sx * (std::fabs(std::log(n1)) + std::fabs(std::log(n3)) + std::fabs(std::log(alpha))) +
                               std::fabs((n1 - 1) * SLs) + sx * lnW +
                               std::fabs(n1 - 1) * sx * std::fabs(static_cast<extended>(screen.LnZ[s]))) +
                          1;
  highScale = std::max(highScale, scaleS) * (1 + 0x1p-20L);
  const extended lowFloor = lowTop - 4 * NearBound(s, n3, SR0, highScale) * (1 + 0x1p-20L);
  // The thresholds in double, rounded down so that no gap is left out.
  const double floorD = std::nextafter(static_cast<double>(lowFloor), -HUGE_VAL);
  const double scaleD = std::nextafter(static_cast<double>(lowScale), -HUGE_VAL);
  utsp::GapsReaching(b, s, floorD, scaleD, scanned);  // a risky gap's High is infinite
  scanned.push_back(s);
  if (scanned.size() * 4 > static_cast<std::size_t>(s)) return false;  // the plain scan costs no more
  top = v0;
  for (std::size_t i = 1; i < scanned.size(); ++i) top = std::max(top, scanGap(scanned[i], nullptr, nullptr));
  // The bounds' own check: the gaps formed reach the lower bounds.
  return top >= lowTop && absMax >= lowScale;
}
}  // namespace

std::string UTSPSearch::NotConvergedMessage(std::int32_t Iterations) {
  return "The search stopped after " + std::to_string(Iterations) + " iterations without converging";
}

extended UTSPSearch::BestMInGap(std::int32_t k, std::int32_t s, extended n1, extended n3, extended alpha,
                                extended& GapLogLik) const {
  // Sums formed afresh for this one gap.
  const extended SL = SumLogLeft(k);
  const extended SR = SumLogRight(k, s);
  GapEnds e{};
  e.Lo = k == 0 ? 0 : Z[k];
  e.Hi = k == s ? 1 : Z[k + 1];
  if (e.Lo > 0 && e.Lo < 1) e.LnLo = Ln(e.Lo), e.Ln1mLo = Ln(1 - e.Lo);
  if (e.Hi > 0 && e.Hi < 1) e.LnHi = Ln(e.Hi), e.Ln1mHi = Ln(1 - e.Hi);
  Params p(s, n1, n3, alpha);
  extended absMax = 0;
  return BestInGap(k, p, e, SL, SR, GapLogLik, absMax);
}

void UTSPSearch::EstimateUTSPFixed(extended& N1, extended& N3, extended& M, extended& Alpha, bool AlphaIsOne,
                                   extended& LogLikOut, std::int32_t* Iterations, bool* Converged) const {
  EstimateUTSPFixedCapped(UTSPIterationCap, N1, N3, M, Alpha, AlphaIsOne, LogLikOut, Iterations, Converged);
}

void UTSPSearch::EstimateUTSPFixedCapped(std::int32_t Cap, extended& N1, extended& N3, extended& M, extended& Alpha,
                                         bool AlphaIsOne, extended& LogLikOut, std::int32_t* Iterations,
                                         bool* Converged, std::int32_t* Split,
                                         std::vector<UTSPDecision>* Decisions) const {
  const std::int32_t s = SampleSize;

  // Logarithms of the sample, once for the whole search.
  SampleLogs L;
  auto takeLogs = [&] {
    constexpr std::int32_t n = SampleLogs::kStride;
    L.S = s;
    L.LnZ.assign(s + 2, 0);
    L.Ln1mZ.assign(s + 2, 0);
    L.SLKept.assign(s / n + 1, 0);
    L.SRKept.assign(s / n + 1, 0);
    extended sl = 0;  // SL(i)
    for (std::int32_t i = 1; i <= s; ++i) {
      L.LnZ[i] = Ln(Z[i]);
      L.Ln1mZ[i] = Ln(Checked(1 - Z[i]));
      sl = Checked(sl + L.LnZ[i]);
      if (i % n == 0) L.SLKept[i / n] = sl;
    }
    extended sr = 0;  // SR(k)
    for (std::int32_t k = s - 1; k >= 0; --k) {
      sr = Checked(sr + L.Ln1mZ[k + 1]);
      if (k % n == 0) L.SRKept[k / n] = sr;
    }
  };

  // Start from the fixed-bounds TSP fit (n >= 1 branch, unclamped):
  // MaxLogM(1, s, 0, 1), from the logarithms above where they settle it.
  // On a sample strictly inside (0, 1) taking them first cannot fault, so
  // the faults stay MaxLogM's.
  std::int32_t R = 0;
  extended M0 = 0;
  if (StartScreenable(Z, s)) {
    PollCancel();
    takeLogs();
    if (!StartFromLogs(Z, s, L, M0, R)) {
      // On a sample beyond the window's size the logarithms (32 bytes a
      // value) go while MaxLogM's running sums exist, and are taken again
      // (the same operations, the same bits) once those are given back.
      const bool large = s > kMaxSampleSize;
      if (large) L = SampleLogs();
      M0 = MaxLogM(1, s, 0, 1, R);
      if (large) {
        fixed_.ReleaseLargeScratch();
        takeLogs();
      }
    }
  } else {
    M0 = MaxLogM(1, s, 0, 1, R);
    fixed_.ReleaseLargeScratch();
    takeLogs();
  }
  extended m = Z[R];
  std::int32_t r = R;
  extended n1 = Div(static_cast<extended>(-s), M0);
  extended n3 = n1;
  extended alpha = 1;
  // The start's running sums are not needed again: on a large sample their
  // storage goes before the search takes its own.
  fixed_.ReleaseLargeScratch();
  const extended SLs = L.SL(s), SR0 = L.SR(0);
  auto ends = [&](std::int32_t k) {
    GapEnds e{};
    if (k == 0) {
      e.Lo = 0;
    } else {
      e.Lo = Z[k], e.LnLo = L.LnZ[k], e.Ln1mLo = L.Ln1mZ[k];
    }
    if (k == s) {
      e.Hi = 1;
    } else {
      e.Hi = Z[k + 1], e.LnHi = L.LnZ[k + 1], e.Ln1mHi = L.Ln1mZ[k + 1];
    }
    return e;
  };
  // The right sum of split k formed afresh, in ascending order. It depends
  // on k alone, and the same few gaps come near the best iteration after
  // iteration (and the winner's again for the log-likelihood): each is
  // formed once.
  std::vector<std::pair<std::int32_t, extended>> freshSums;
  auto freshSR = [&](std::int32_t k) {
    for (const auto& [split, sum] : freshSums)
      if (split == k) return sum;
    // Unchecked first: the terms share a sign, so a sum that overflowed
    // ends infinite and the checked pass then raises the same fault.
    const extended sum = FastThenChecked([&](auto mode) {
      constexpr bool kChecked = decltype(mode)::value;
      extended acc = 0;
      for (std::int32_t i = k + 1; i <= s; ++i) acc = CheckedIf<kChecked>(acc + L.Ln1mZ[i]);
      return acc;
    });
    if (freshSums.size() < 256) freshSums.emplace_back(k, sum);
    return sum;
  };
  auto hasFreshSR = [&](std::int32_t k) {
    for (const auto& entry : freshSums)
      if (entry.first == k) return true;
    return false;
  };
  // Two fresh right sums a < b at once, kept for freshSR: two independent
  // chains in one loop, each with the additions freshSR makes in its order
  // (the same bits), so that neither waits on the other's latency. Their
  // terms share a sign and are finite, so neither can fault; should one not
  // be finite, neither is kept and freshSR forms it, with its faults.
  auto freshSRPair = [&](std::int32_t a, std::int32_t b) {
    if (freshSums.size() + 2 > 256) return;
    extended accA = 0, accB = 0;
    std::int32_t i = a + 1;
    for (; i <= b; ++i) accA = accA + L.Ln1mZ[i];
    for (; i <= s; ++i) {
      accA = accA + L.Ln1mZ[i];
      accB = accB + L.Ln1mZ[i];
    }
    if (!std::isfinite(accA) || !std::isfinite(accB)) return;
    freshSums.emplace_back(a, accA);
    freshSums.emplace_back(b, accB);
  };

  // Written only where a gap is formed: left uninitialised, so that a
  // screened scan touches only the memory of the gaps it forms.
  const std::unique_ptr<extended[]> gapValue(new extended[static_cast<std::size_t>(s) + 1]);
  std::vector<std::int32_t> scanned;  // the gaps with a fast value, ascending
  utsp::ScreenSample screen;
  utsp::GapBounds gapBounds;
  gapBounds.LowerBounds = false;  // ScanScreened reads the maxima and upper bounds only
  bool sumsKept = false;  // ln P and ln Q of the last iteration, at keptR and keptM
  std::int32_t keptR = 0;
  extended keptM = 0, keptLnP = 0, keptLnQ = 0;
  std::int32_t iterations = 0;
  bool converged = true;
  extended prev = 0;
  extended change = 1;
  while (change > kTolerance) {
    PollCancel();
    if (iterations >= Cap) {
      converged = false;
      break;
    }
    ++iterations;

    // ln P and ln Q as LogLeftProduct and LogRightProduct form them, from the
    // logarithms already taken. They depend on r and m alone, which near
    // convergence stay put from one iteration to the next: kept from the last
    // iteration when both are unchanged.
    extended lnP = 0, lnQ = 0;
    if (sumsKept && r == keptR && m == keptM) {
      lnP = keptLnP;
      lnQ = keptLnQ;
    } else {
      // Both logarithms first: ln P's terms and sum are finite whenever ln m
      // is (finite logarithms, far from overflow), so ln P cannot fault
      // before ln(1 - m) would.
      const extended lnM = r >= 1 ? Ln(m) : 0;
      const extended ln1mM = r < s ? Ln(Checked(1 - m)) : 0;
      // The two sums as two independent chains in one loop, each with its
      // own additions in its own order (the same bits as one at a time), so
      // that neither waits on the other's latency.
      const std::int32_t both = std::min(r, s - r);
      extended sumP = 0, sumQ = 0;
      for (std::int32_t j = 1; j <= both; ++j) {
        sumP = sumP + (L.LnZ[j] - lnM);
        sumQ = sumQ + (L.Ln1mZ[r + j] - ln1mM);
      }
      for (std::int32_t j = both + 1; j <= r; ++j) sumP = sumP + (L.LnZ[j] - lnM);
      for (std::int32_t j = both + 1; j <= s - r; ++j) sumQ = sumQ + (L.Ln1mZ[r + j] - ln1mM);
      if (std::isfinite(sumP) && std::isfinite(sumQ)) {
        lnP = sumP;
        lnQ = sumQ;
      } else {
        // Not reached on finite logarithms; checked, the fault is the first
        // failing step's.
        for (std::int32_t i = 1; i <= r; ++i) lnP = Checked(lnP + Checked(L.LnZ[i] - lnM));
        for (std::int32_t i = r + 1; i <= s; ++i) lnQ = Checked(lnQ + Checked(L.Ln1mZ[i] - ln1mM));
      }
      sumsKept = true;
      keptR = r;
      keptM = m;
      keptLnP = lnP;
      keptLnQ = lnQ;
    }
    n1 = NextN1(s, m, n3, alpha, lnP);
    n3 = NextN3(s, m, n1, alpha, lnQ);
    if (!AlphaIsOne) alpha = NextAlpha(r, s, m, n1, n3);

    // Threshold scan with the fast sums: every gap, or where the screening
    // holds, the gaps it cannot rule out (ScanScreened).
    Params p(s, n1, n3, alpha);
    extended absMax = 0;
    extended top = 0;
    auto scanGapWith = [&](std::int32_t k, extended sl, extended sr, utsp::LnCache* lo, utsp::LnCache* hi) {
      extended v = 0;
      BestInGap(k, p, ends(k), sl, sr, v, absMax, lo, hi);
      gapValue[k] = v;
      return v;
    };
    auto scanGap = [&](std::int32_t k, utsp::LnCache* lo, utsp::LnCache* hi) {
      return scanGapWith(k, L.SL(k), L.SR(k), lo, hi);
    };
    bool screened = false;
    if (utsp::Screenable(s, n1, n3, alpha)) {
      if (screen.S != s) screen.Reset(s, Z.data(), L.LnZ.data(), L.Ln1mZ.data());
      screened = ScanScreened(s, n1, n3, alpha, SLs, SR0, screen, gapBounds, scanGap, absMax, top, scanned);
    }
    if (!screened) {
      absMax = 0;
      scanned.resize(s + 1);
      utsp::LnCache shared;  // at Z[k], filled by gap k-1's upper end
      ForEachSplit(L, 0, s, [&](std::int32_t k, extended sl, extended sr) {
        utsp::LnCache next;
        const extended v = scanGapWith(k, sl, sr, &shared, &next);
        shared = next;
        scanned[k] = k;
        if (k == 0 || v > top) top = v;
      });
    }

    // A gap's fast value differs from its plain value only through SR. Bound
    // that difference: both sums of s same-signed terms are within
    // 1.01 s u |SR| of the exact one; the terms after SR add rounding of at
    // most a few units of the largest term scale.
    const extended bound = NearBound(s, n3, SR0, absMax);
    const extended floor = top - 4 * bound;

    // Every gap that could win is evaluated with its sums formed afresh, or
    // with the compensated sums when there are too many such gaps; among
    // those the first strictly greater value wins, as in a plain scan. The
    // gaps left out of a screened scan lie below the floor.
    std::int32_t nearTies = 0;
    for (const std::int32_t k : scanned)
      if (gapValue[k] >= floor) ++nearTies;
    const bool compensated = nearTies > UTSPPlainNearTies;
    if (compensated) {
      FillCompensatedSums(L, s);
    } else {
      // The fresh right sums the gaps below read, formed two at a time.
      std::int32_t pending = -1;
      for (const std::int32_t k : scanned) {
        if (gapValue[k] < floor || hasFreshSR(k)) continue;
        if (pending < 0) {
          pending = k;
        } else {
          freshSRPair(pending, k);
          pending = -1;
        }
      }
    }
    bool found = false;
    extended best = 0;
    for (const std::int32_t k : scanned) {
      if (gapValue[k] < floor) continue;
      extended v = 0;
      const extended mk = compensated ? BestInGap(k, p, ends(k), L.SLc[k], L.SRc[k], v, absMax)
                                      : BestInGap(k, p, ends(k), L.SL(k), freshSR(k), v, absMax);
      if (!found || v > best) {
        found = true;
        best = v;
        m = mk;
        r = k;
      }
    }

    if (Decisions != nullptr) Decisions->push_back({n1, n3, alpha, m, r, nearTies, compensated});
    change = std::fabs(best - prev);
    prev = best;
  }

  // SumLogLeft(r) and SumLogRight(r, s) are, bit for bit, L.SL(r) and the
  // right sum formed afresh.
  LogLikOut = UTSPLogLik(r, s, m, n1, n3, alpha, L.SL(r), freshSR(r));
  M = m;
  N1 = n1;
  N3 = n3;
  Alpha = alpha;
  if (Iterations != nullptr) *Iterations = iterations;
  if (Converged != nullptr) *Converged = converged;
  if (Split != nullptr) *Split = r;
}

}  // namespace ostrevy
