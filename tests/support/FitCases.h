#pragma once
// Fitted distributions of every model, with the end cases of m and of the
// powers: the cases the tests of densities, distribution functions and
// quantiles run through.
#include "analysis/FittedDistribution.h"

namespace ostrevy::test {

struct FitCase {
  const char* name;
  FittedDistribution fit;
  // How near a quadrature of the density comes to the distribution function:
  // it leaves out the mass between b and its nearest extended below, about
  // (1e-19)^n when the density is unbounded at a b far from 0.
  extended quadratureTolerance = 1e-13L;
};

inline const FitCase kFitCases[] = {
    {"triangular", TriangularFit(0, 0.3L, 1)},
    {"triangular, m = a", TriangularFit(0, 0, 2)},
    {"triangular, m = b", TriangularFit(-1, 3, 3)},
    {"TSP n = 3.5 on [20, 60]", TSPFit(20, 30, 60, 3.5L)},
    {"TSP n = 1, uniform", TSPFit(2, 2.5L, 4, 1)},
    {"TSP n = 0.5, U-shaped", TSPFit(0, 0.4L, 1, 0.5L), 1e-9L},
    {"TSP n = 4, m = a", TSPFit(10, 10, 12, 4)},
    {"TSP n = 0.7, m = b", TSPFit(0, 2, 2, 0.7L)},
    {"TSP n = 0.36, m = a", TSPFit(-1, -1, 0, 0.36L)},  // unbounded at b = 0
    {"TSP n = 40, peaked", TSPFit(0, 0.5L, 1, 40)},
    {"GTSP kink", GTSPFit(0, 1.5L, 5, 2.5L, 0.8L)},
    {"GTSP n1 < 1", GTSPFit(0, 0.5L, 4, 0.6L, 3)},
    {"UTSP jump down", UTSPFit(1, 2, 4, 3, 2, 0.4L)},
    {"UTSP jump up", UTSPFit(0, 0.7L, 1, 1.5L, 0.9L, 2.5L)},
    {"UTSP m = a", UTSPFit(0, 0, 3, 2, 3, 5)},
    {"UTSP m = b", UTSPFit(-2, 1, 1, 2.2L, 3, 0.5L)},
};

}  // namespace ostrevy::test
