#pragma once
// The quantile (Quantile, UpperQuantile) and the random draws
// (DrawSortedSample) are declared with the rest of the fitted distribution.
#include "analysis/FittedDistribution.h"
