#pragma once
// Double-precision screening of the GTSP/UTSP threshold scan. The scan takes,
// for every gap k between neighbouring sample values, the best of the
// log-likelihoods at the gap's ends and at the candidates inside it, formed in
// extended. With n1 >= 1 and n3 >= 1 the log-likelihood of a split is convex
// in the threshold (its terms are -c ln m, -c ln(1 - m) and -s ln of a linear
// function, c >= 0), so a gap's best lies below the larger of its ends'
// values. These bounds, taken in double with a rigorous margin, show which
// gaps can matter to the scan (the best value, the largest term scale, the
// gaps near the best) so that only those are formed in extended.
#include <cstdint>
#include <vector>

#include "engine/KernelPath.h"
#include "text/Extended.h"

namespace ostrevy::utsp {
OSTREVY_KERNEL_NAMESPACE_BEGIN

// The sample's part of the screening, set once per estimate from the
// logarithms the search takes: index j = 1..s for the values, k = 0..s for
// the splits.
struct ScreenSample {
  std::int32_t S = 0;
  std::vector<double> Z, OneMinusZ, LnZ, Ln1mZ;  // j = 1..s (slot 0 unused)
  std::vector<double> SL, SR;                    // k = 0..s
  std::vector<double> W;  // per iteration, full screening only: ln(alpha z n3 + (1 - z) n1)
  void Reset(std::int32_t s, const extended* z, const extended* lnZ, const extended* ln1mZ, const extended* sl,
             const extended* sr);
  // The same with the running sums formed here from the logarithms, in
  // extended with the search's recursions: SL ascending, SR downwards from
  // SR[s] = 0 (the search has formed them without a fault).
  void Reset(std::int32_t s, const extended* z, const extended* lnZ, const extended* ln1mZ);
};

// Bounds on the interior gaps k = 1..s-1 for one iteration's parameters:
//   Low[k]      <= the extended value at the gap's lower end (which the scan
//                  always forms, so the gap's best is at least that);
//   High[k]     >= the gap's best as the scan forms it;
//   ScaleLow[k] <= the term scale at the lower end;
//   ScaleHigh[k]>= every term scale the gap's evaluations give;
//   Risky[k]    != 0 where the candidates' quadratic may degenerate (its
//                  linear case with a zero slope, a fault).
struct GapBounds {
  // Low, ScaleLow and Risky are filled only when LowerBounds is set (the
  // maxima always); without it High is +infinity where a gap is risky. The
  // search reads only the maxima and the upper bounds: leaving the rest out
  // spares it three stores a gap and their memory.
  bool LowerBounds = true;
  std::vector<double> Low, High, ScaleLow, ScaleHigh;
  std::vector<unsigned char> Risky;
  // The largest Low, ScaleLow and ScaleHigh.
  double MaxLow = 0, MaxScaleLow = 0, MaxScaleHigh = 0;
  // The weight's logarithm at Z[s], ln(alpha Z[s] n3 + (1 - Z[s]) n1), as
  // the screening forms it (the lean mode keeps no array of them).
  double LastWeight = 0;
};

// Whether the screening holds for these parameters: n1 >= 1 and n3 >= 1 (the
// convexity), every parameter in [1e-100, 1e100] (nothing in the scan can
// overflow or fault but the cases marked risky), s >= 2.
bool Screenable(std::int32_t s, extended n1, extended n3, extended alpha);

// Fills out for the parameters (Screenable must hold).
void ScreenGaps(ScreenSample& sample, extended n1, extended n3, extended alpha, GapBounds& out);

// Appends to out, ascending, the interior gaps k = 1..s-1 of a lean
// screening (LowerBounds false) whose upper bound reaches floor or whose
// scale bound reaches scale: High[k] >= floor or ScaleHigh[k] >= scale.
void GapsReaching(const GapBounds& b, std::int32_t s, double floor, double scale, std::vector<std::int32_t>& out);

OSTREVY_KERNEL_NAMESPACE_END
}  // namespace ostrevy::utsp
