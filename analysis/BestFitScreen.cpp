#include "analysis/BestFitScreen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/KernelPath.h"
#include "engine/ScreenLog.h"

namespace ostrevy::bestfit {

namespace {

OSTREVY_VECTOR_CLONES void ShiftedLogsV(const double* __restrict y, std::int32_t n, double e,
                                        double* __restrict out) {
  for (std::int32_t k = 0; k < n; ++k) out[k] = screen::ScreenLog(y[k] + e);
}

OSTREVY_VECTOR_CLONES void ReflectedLogsV(const double* __restrict y, std::int32_t n, double b,
                                          double* __restrict out) {
  for (std::int32_t k = 0; k < n; ++k) out[k] = screen::ScreenLog(b - y[k]);
}

OSTREVY_VECTOR_CLONES double LargestSumV(const double* __restrict a, const double* __restrict b, std::int32_t n) {
  constexpr int kChains = 8;
  double m[kChains];
  for (double& x : m) x = -std::numeric_limits<double>::infinity();
  std::int32_t k = 0;
  for (; k + kChains <= n; k += kChains)
    for (int c = 0; c < kChains; ++c) {
      const double v = a[k + c] + b[k + c];
      m[c] = v > m[c] ? v : m[c];
    }
  for (; k < n; ++k) {
    const double v = a[k] + b[k];
    m[0] = v > m[0] ? v : m[0];
  }
  double best = m[0];
  for (int c = 1; c < kChains; ++c) best = m[c] > best ? m[c] : best;
  return best;
}

OSTREVY_VECTOR_CLONES void BlockMaximaV(const double* __restrict p, std::int32_t n, std::int32_t block,
                                        double* __restrict out) {
  constexpr int kChains = 8;
  for (std::int32_t b = 0, lo = 0; lo < n; ++b, lo += block) {
    const std::int32_t hi = std::min(n, lo + block);
    double m[kChains];
    for (double& x : m) x = -std::numeric_limits<double>::infinity();
    std::int32_t k = lo;
    for (; k + kChains <= hi; k += kChains)
      for (int c = 0; c < kChains; ++c) m[c] = p[k + c] > m[c] ? p[k + c] : m[c];
    for (; k < hi; ++k) m[0] = p[k] > m[0] ? p[k] : m[0];
    double best = m[0];
    for (int c = 1; c < kChains; ++c) best = m[c] > best ? m[c] : best;
    out[b] = best;
  }
}

OSTREVY_VECTOR_CLONES double SumOfV(const double* __restrict p, std::int32_t n) {
  constexpr int kChains = 8;
  double m[kChains] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::int32_t k = 0;
  for (; k + kChains <= n; k += kChains)
    for (int c = 0; c < kChains; ++c) m[c] += p[k + c];
  for (; k < n; ++k) m[0] += p[k];
  return ((m[0] + m[1]) + (m[2] + m[3])) + ((m[4] + m[5]) + (m[6] + m[7]));
}

OSTREVY_VECTOR_CLONES void AddMagnitudesV(const double* __restrict p, std::int32_t n, double* __restrict out) {
  constexpr int kChains = 8;
  double sum[kChains] = {0, 0, 0, 0, 0, 0, 0, 0}, top[kChains] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::int32_t k = 0;
  for (; k + kChains <= n; k += kChains)
    for (int c = 0; c < kChains; ++c) {
      const double a = std::fabs(p[k + c]);
      sum[c] += a;
      top[c] = a > top[c] ? a : top[c];
    }
  for (; k < n; ++k) {
    const double a = std::fabs(p[k]);
    sum[0] += a;
    top[0] = a > top[0] ? a : top[0];
  }
  for (int c = 0; c < kChains; ++c) {
    out[0] += sum[c];
    out[1] = top[c] > out[1] ? top[c] : out[1];
  }
}

}  // namespace

double SumOf(const double* p, std::int32_t n) { return SumOfV(p, n); }

void AddMagnitudes(const double* p, std::int32_t n, double out[2]) { AddMagnitudesV(p, n, out); }

void BlockMaxima(const double* p, std::int32_t n, std::int32_t block, double* out) { BlockMaximaV(p, n, block, out); }

double LargestSum(const double* a, const double* b, std::int32_t n) { return LargestSumV(a, b, n); }

void ReflectedLogs(const double* y, std::int32_t n, double b, double* out) { ReflectedLogsV(y, n, b, out); }

void ShiftedLogs(const double* y, std::int32_t n, double e, double* out) { ShiftedLogsV(y, n, e, out); }

}  // namespace ostrevy::bestfit
