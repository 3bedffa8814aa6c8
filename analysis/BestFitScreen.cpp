#include "analysis/BestFitScreen.h"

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

}  // namespace

void ReflectedLogs(const double* y, std::int32_t n, double b, double* out) { ReflectedLogsV(y, n, b, out); }

void ShiftedLogs(const double* y, std::int32_t n, double e, double* out) { ShiftedLogsV(y, n, e, out); }

}  // namespace ostrevy::bestfit
