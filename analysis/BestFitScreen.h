#pragma once
// The vector loops of the best fit's screening, built for the processor they
// run on (engine/KernelPath.h); every build gives the same bits.
#include <cstdint>

namespace ostrevy::bestfit {

// out[k] = screen::ScreenLog(y[k] + e), k in [0, n), for y[k] + e in the
// screening logarithm's range (positive normal doubles).
void ShiftedLogs(const double* y, std::int32_t n, double e, double* out);
// out[k] = screen::ScreenLog(b - y[k]), likewise.
void ReflectedLogs(const double* y, std::int32_t n, double b, double* out);

}  // namespace ostrevy::bestfit
