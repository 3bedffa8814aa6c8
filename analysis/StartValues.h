#pragma once
#include <optional>
#include <span>
#include <string>

#include "command/FitSample.h"
#include "text/Extended.h"

namespace ostrevy {

// A starting solution taken from the sample itself, for data outside the
// engine's default start (a = 0, m = 0.5, b = 1). It is only ever offered:
// the window, Compare, ostrevy-fit's `--start data` and the Python module all
// take it from here.
//
// The rule: a and b lie strictly outside the data by a margin that shrinks
// with the sample size: at each end the spacing of the two outermost values,
// at least range / sqrt(s). The bounds are rounded outwards to the decimal
// place below the smaller margin's first digit, so their texts stay short. m is the
// half-sample mode (a robust mode estimate), n = 2. Texts read back by
// ParseReal satisfy every check of the Estimate command: a < X(1),
// b > X(s), a <= m <= b.
struct DataStart {
  extended A = 0;
  extended M = 0;
  extended B = 0;
  extended N = 2;
  // The same values as the texts the four edits take (each reads back
  // exactly to the value above).
  FitStart Text;
};

// The start for a sample sorted ascending; nothing for an empty sample or one
// whose bounds would leave the range of extended.
std::optional<DataStart> StartFromData(std::span<const extended> sorted);
std::optional<DataStart> StartFromData(const SampleStore& store);

// The half-sample mode of a sample sorted ascending (not empty): the
// shortest half of the sample, halved again until at most three values are
// left.
extended HalfSampleMode(std::span<const extended> sorted);

// True when the texts a and b both read as numbers with a < X(1) and
// b > X(s): the bounds enclose the sample as the Estimate command asks.
bool BoundsEnclose(const FitStart& start, std::span<const extended> sorted);

// The start Compare fits from: the typed start when its bounds enclose the
// sample, else the data's start (the fixed-bounds rows then fit on the
// data's bounds).
struct CompareStart {
  FitStart Start;
  bool FromData = false;
};
CompareStart ChooseCompareStart(const FitStart& typed, std::span<const extended> sorted);

// "a = 19.5, m = 31.2, b = 60.4, n = 2", as messages name the data's start.
std::string DescribeStart(const FitStart& start);

}  // namespace ostrevy
