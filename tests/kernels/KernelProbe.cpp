// Runs every screening kernel (the engine's and the best fit's) on fixed
// inputs and returns what they gave, as the bits of each result in order.
// This file is compiled once against the product's kernels (one clone per
// instruction set, picked by the processor) and once more for each
// instruction set with the kernels built for that set alone
// (OSTREVY_KERNEL_PATH_ID, see engine/KernelPath.h); the test compares the
// results bit for bit.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "analysis/BestFitScreen.h"
#include "engine/ScreenKernels.h"
#include "engine/UTSPScreen.h"
#include "tests/kernels/KernelProbe.h"

namespace ostrevy::kernel_probe {
namespace {

class Results {
 public:
  void Add(double x) { bits_.push_back(std::bit_cast<std::uint64_t>(x)); }
  void Add(std::int64_t x) { bits_.push_back(static_cast<std::uint64_t>(x)); }
  void Add(bool x) { bits_.push_back(x ? 1 : 0); }
  void Add(const double* x, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) Add(x[i]);
  }
  std::vector<std::uint64_t> Take() { return std::move(bits_); }

 private:
  std::vector<std::uint64_t> bits_;
};

// Sorted values in (0, 1), of every shape the kernels meet: spread evenly,
// piled near 0 on a log scale, and with runs of equal values.
std::vector<extended> Sample(std::uint64_t seed, std::int32_t n) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<extended> z(n);
  for (std::int32_t j = 0; j < n; ++j) {
    const double x = u(rng);
    switch (seed % 3) {
      case 0: z[j] = 0.001L + 0.998L * x; break;
      case 1: z[j] = std::pow(10.0L, -12.0L * x); break;
      default: z[j] = std::round(x * 40) / 41 + 0.01L; break;
    }
  }
  std::sort(z.begin(), z.end());
  return z;
}

void ProbeScreen(const std::vector<extended>& z, Results& out) {
  const std::int32_t n = static_cast<std::int32_t>(z.size());
  screen::SplitSample split;
  split.Reset(z.data(), n);
  out.Add(split.exact);
  const std::int32_t padded = screen::Padded(n);
  std::vector<double> dA(padded, 0), lA(padded, 0), dB(padded, 0), lB(padded, 0);
  // Distances to a lower bound below the sample and to an upper bound above it.
  double th = 0, tl = 0;
  screen::Split(-0.001L / 3, th, tl);
  out.Add(screen::DistanceLogs(split, n, th, tl, false, dA.data(), lA.data()));
  screen::Split(1 + 1.0L / 7, th, tl);
  out.Add(screen::DistanceLogs(split, n, th, tl, true, dB.data(), lB.data()));
  out.Add(screen::DistanceLogsFrom(split, n / 3, n, th, tl, true, dB.data(), lB.data()));
  out.Add(dA.data(), n);
  out.Add(lA.data(), n);
  out.Add(dB.data(), n);
  out.Add(lB.data(), n);
  double sum = 0, mag = 0;
  screen::SumAndMagnitude(lA.data(), n, sum, mag);
  out.Add(sum);
  out.Add(mag);
  std::vector<double> left(padded, 0), magLeft(padded, 0), right(padded, 0), magRight(padded, 0);
  screen::SuffixSums(lA.data(), n, left.data(), magLeft.data());
  screen::SuffixSums(lB.data(), n, right.data(), magRight.data());
  out.Add(left.data(), n);
  out.Add(magLeft.data(), n);
  out.Add(right.data(), n);
  out.Add(magRight.data(), n);
  std::vector<double> penalty(padded, 0), value(padded, 0), bound(padded, 0);
  for (std::int32_t j = 1; j < n; ++j)
    if (z[j] == z[j - 1]) penalty[j] = -INFINITY;
  const double floor = screen::CandidateValues(left.data(), magLeft.data(), right.data(), magRight.data(), lB.data(),
                                               penalty.data(), n, 0x1p-50, value.data(), bound.data());
  out.Add(floor);
  out.Add(value.data(), n);
  out.Add(bound.data(), n);
  std::int32_t first = -1;
  out.Add(static_cast<std::int64_t>(
      screen::CountNear(value.data(), bound.data(), penalty.data(), n, floor - 1e-3 * std::fabs(floor), first)));
  out.Add(static_cast<std::int64_t>(first));
  for (std::int32_t r : {0, n / 2, n - 2}) {
    double slope = 0, slack = 0;
    screen::SumDUpperScreen(split, r, n, dB.data(), slope, slack);
    out.Add(slope);
    out.Add(slack);
  }
  {
    double part[4];
    screen::SumDUpperPart(split, n / 4, n / 3, n - 1, dB.data(), part);
    out.Add(part, 4);
    screen::TailMomentSums tm;
    screen::TailMoments(split, n / 3, n - 2, dB.data(), lB.data(), tm);
    out.Add(tm.p, screen::kTailTerms + 1);
    out.Add(tm.q, screen::kTailTerms + 1);
    out.Add(tm.sumLog);
    out.Add(tm.magLog);
    out.Add(tm.minDistance);
  }
  std::vector<std::int32_t> partner(n, -1);
  for (std::int32_t k = 0; k + 1 < n; ++k) {
    std::int32_t j = k + 1;
    while (j < n && z[j] == z[k]) ++j;
    if (j < n) partner[k] = j;
  }
  std::vector<double> vlo(padded, 0), vhi(padded, 0);
  screen::UpperLimitScreen(split, lA.data(), partner.data(), n, 1, n + 1, vlo.data(), vhi.data());
  out.Add(vlo.data(), n - 1);
  out.Add(vhi.data(), n - 1);
}

void ProbeUTSP(const std::vector<extended>& z0, Results& out) {
  const std::int32_t s = static_cast<std::int32_t>(z0.size());
  // 1-based as the engine holds them, with the logarithms and running sums.
  std::vector<extended> z(s + 1), lnZ(s + 1), ln1mZ(s + 1), sl(s + 1), sr(s + 1);
  for (std::int32_t j = 1; j <= s; ++j) {
    z[j] = z0[j - 1];
    lnZ[j] = std::log(z[j]);
    ln1mZ[j] = std::log1p(-z[j]);
  }
  for (std::int32_t k = 1; k <= s; ++k) sl[k] = sl[k - 1] + lnZ[k];
  for (std::int32_t k = s - 1; k >= 0; --k) sr[k] = sr[k + 1] + ln1mZ[k + 1];
  utsp::ScreenSample sample;
  sample.Reset(s, z.data(), lnZ.data(), ln1mZ.data(), sl.data(), sr.data());
  struct Parameters {
    extended n1, n3, alpha;
  };
  for (const Parameters& p : {Parameters{2, 4, 1}, Parameters{1.3L, 5, 1.8L}, Parameters{3, 1, 0.6L}}) {
    utsp::GapBounds gaps;
    utsp::ScreenGaps(sample, p.n1, p.n3, p.alpha, gaps);
    out.Add(sample.W.data() + 1, s);
    for (const auto* v : {&gaps.Low, &gaps.High, &gaps.ScaleLow, &gaps.ScaleHigh}) out.Add(v->data() + 1, s - 1);
    for (std::int32_t k = 1; k < s; ++k) out.Add(static_cast<std::int64_t>(gaps.Risky[k]));
    out.Add(gaps.MaxLow);
    out.Add(gaps.MaxScaleLow);
    out.Add(gaps.MaxScaleHigh);
    // The search's lean mode: upper bounds only, risky gaps at +infinity.
    utsp::GapBounds lean;
    lean.LowerBounds = false;
    utsp::ScreenGaps(sample, p.n1, p.n3, p.alpha, lean);
    for (const auto* v : {&lean.High, &lean.ScaleHigh}) out.Add(v->data() + 1, s - 1);
  }
}

// The best fit's screening loops: logarithms of the distances to bounds
// below and above, the parts' running sums, block maxima, sums and the
// largest joined part.
void ProbeBestFit(const std::vector<extended>& z, Results& out) {
  const std::int32_t n = static_cast<std::int32_t>(z.size());
  std::vector<double> y(n), left(n + 1, 0), right(n + 1, 0);
  for (std::int32_t j = 0; j < n; ++j) y[j] = static_cast<double>(z[j]);
  for (const double e : {0x1p-17, 0.3, 150.0}) {
    bestfit::ShiftedLogs(y.data(), n, e, left.data() + 1);
    bestfit::ReflectedLogs(y.data(), n, 1 + e, right.data() + 1);
    out.Add(left.data() + 1, n);
    out.Add(right.data() + 1, n);
    double magnitudes[2] = {0, 0};
    bestfit::AddMagnitudes(left.data() + 1, n, magnitudes);
    out.Add(magnitudes, 2);
    out.Add(bestfit::SumOf(right.data() + 1, n));
    bestfit::QuarterParts(left.data(), n, false);
    bestfit::QuarterParts(right.data(), n, true);
    out.Add(left.data() + 1, n);
    out.Add(right.data() + 1, n);
    out.Add(bestfit::LargestSum(left.data() + 1, right.data() + 1, n));
    std::vector<double> maxima((n + 31) / 32);
    bestfit::BlockMaxima(left.data() + 1, n, 32, maxima.data());
    out.Add(maxima.data(), static_cast<std::int32_t>(maxima.size()));
    bestfit::ReflectedLogs(y.data(), n, 1 + e, right.data() + 1);
    out.Add(bestfit::QuarterParts(right.data(), n, true, 0.25, 7));
    out.Add(right.data() + 1, n);
    // The Newton steps' terms below and above a mode in the middle.
    std::vector<double> arg(n), first(n), second(n);
    const std::int32_t r = n / 2;
    const double yr = y[r];
    for (const bool above : {false, true}) {
      const double t = above ? 1 + e : -e;
      bestfit::NewtonTerms(y.data(), n, yr, t, above ? t - yr : yr - t, above, arg.data(), first.data(),
                           second.data());
      for (const auto* v : {&arg, &first, &second}) out.Add(v->data(), n);
    }
  }
}

}  // namespace

std::vector<std::uint64_t> OSTREVY_KERNEL_PROBE() {
  Results out;
  // Lengths that fill the vector lanes exactly and that leave a remainder.
  const std::int32_t lengths[] = {2, 7, 64, 333, 1000, 1003};
  std::uint64_t seed = 11;
  for (const std::int32_t n : lengths) {
    for (int shape = 0; shape < 3; ++shape) {
      const std::vector<extended> z = Sample(seed++, n);
      ProbeScreen(z, out);
      ProbeUTSP(z, out);
      ProbeBestFit(z, out);
    }
  }
  return out.Take();
}

}  // namespace ostrevy::kernel_probe
