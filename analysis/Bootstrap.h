#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/Replicates.h"
#include "command/FitSample.h"

namespace ostrevy {

// Bootstrap confidence intervals for the quantities one model choice
// estimates from one sample.
//
// Each replicate is a sample of the original's size, either drawn from the
// fitted distribution (parametric) or drawn with replacement from the data
// (nonparametric), sorted, and fitted again with the same model choice and
// the same starting solution, moved by the one refit-start rule
// (analysis/RefitStart.h). A replicate that the estimate refuses or that
// ends in an arithmetic fault is counted as such and gives no values; none is
// retried or replaced. When more than 5 % of them are, the intervals rest on
// a part of the replicates that need not be typical of all, and the result
// says so (FailedReplicatesWarning, each parameter's Notes).
//
// Intervals, for each estimated parameter and the log-likelihood:
// - percentile: the replicates' quantiles at (1 - level)/2 and (1 + level)/2,
//   linearly interpolated between order statistics (h = (N - 1) p);
// - BCa: the same quantiles at levels moved by the bias correction z0 and the
//   acceleration. z0 = PhiInverse(share of replicates below the estimate, ties
//   counted half). The acceleration comes from a jackknife of the original
//   sample: delete-one up to 100 values, above that 100 groups (value i of
//   the sorted sample in group i mod 100, so every group spans the whole
//   range), each group left out in turn and the rest fitted again. BCa is not
//   formed when every replicate lies on one side of the estimate, or when a
//   jackknife fit was refused or faulted.
// The standard error is the replicates' standard deviation (divisor N - 1).

enum class BootstrapKind { Parametric, Nonparametric };

struct BootstrapOptions {
  int Replicates = 1000;
  extended Level = 0.95L;  // in (0, 1)
  BootstrapKind Kind = BootstrapKind::Parametric;
  std::uint64_t Seed = 0;
};

// The result fields that a choice estimates, in the order of the fields, the
// log-likelihood last: m always; a and b when the bounds are estimated; n
// (field kFieldN1) for TSP; n1 and n3 for GTSP and UTSP; alpha for UTSP.
std::vector<int> EstimatedFields(ModelChoice choice);

struct Interval {
  extended Low = 0;
  extended High = 0;
};

struct ParameterInterval {
  int Field = kFieldM;  // a result field (ResultLabel gives its label)
  extended Estimate = 0;  // from the sample itself
  std::optional<extended> StdError;  // needs two replicates done
  std::optional<Interval> Percentile;  // needs one replicate done
  std::optional<Interval> BCa;
  std::vector<extended> Values;  // the replicates done, sorted ascending
  // Why the intervals may mislead, one sentence each, empty when nothing
  // needs saying: the share of replicates refused or faulted (above 5 %),
  // and why an interval leaves out the estimate when it does.
  std::vector<std::string> Notes;
  // The notes joined by "; ".
  std::string Note() const;
};

enum class BootstrapStatus {
  Done,       // every replicate ran (some may have been refused or faulted)
  Cancelled,  // stopped by the control's Cancel; nothing else is valid
  NoFit,      // the sample itself was refused or faulted: see Original
};

struct BootstrapResult {
  BootstrapStatus Status = BootstrapStatus::NoFit;
  ModelChoice Choice = ModelChoice::FixedTriangular;
  BootstrapOptions Options;
  FitOutcome Original;  // the fit of the sample itself
  int Done = 0;          // replicates fitted
  int NotConverged = 0;  // of those, GTSP/UTSP searches stopped by the cap
  int Refused = 0;
  int Faulted = 0;
  std::string FirstRefusal;  // the message of the first refused replicate (by index)
  std::string FirstFault;    // likewise for the faulted ones
  int JackknifeFits = 0;
  int JackknifeFailed = 0;  // refused or faulted; BCa is then not formed
  std::vector<ParameterInterval> Parameters;  // EstimatedFields(Choice) in order
  // The replicates fitted, in the order of their index: the whole fitted
  // distribution of each, for quantities formed from several parameters.
  std::vector<FittedDistribution> Fits;

  int Failed() const { return Refused + Faulted; }
  // More than 5 % of the replicates refused or faulted.
  bool ManyFailed() const;
};

// "996 of 1000 replicates (99.6 %) were refused or faulted: the intervals rest
// on the 4 fitted, which need not be typical of all", when more than 5 % were;
// empty otherwise.
std::string FailedReplicatesWarning(const BootstrapResult& result);

// Fits `sample` (any order) with the choice and start, then runs the
// replicates and the jackknife through RunReplicates. The seed is the
// options' (control.Seed is not read); progress counts the replicates and
// then the jackknife fits together. Throws DataFileError for a sample
// LoadSample refuses, std::invalid_argument for a count below 1 or a level
// outside (0, 1).
BootstrapResult RunBootstrap(ModelChoice choice, const FitStart& start, std::span<const extended> sample,
                             const BootstrapOptions& options, const ReplicateControl& control);
// Likewise from parsed start values.
BootstrapResult RunBootstrap(ModelChoice choice, const StartValues& start, std::span<const extended> sample,
                             const BootstrapOptions& options, const ReplicateControl& control);

// The quantile of ascending values at p, interpolated linearly between order
// statistics (position (N - 1)p); `sorted` not empty.
extended SortedQuantile(const std::vector<extended>& sorted, extended p);

// The standard normal distribution function and its inverse (p in (0, 1)).
extended NormalCdf(extended z);
extended NormalQuantile(extended p);

}  // namespace ostrevy
