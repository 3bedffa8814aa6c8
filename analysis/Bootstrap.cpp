/*
 * Measures how uncertain a fitted model is by refitting it to resampled data and turning the
 * spread of the refits into standard errors and intervals. The original sample is fitted first,
 * and only if that succeeds do the replicates and then the jackknife refits run. Each refit writes
 * its own slot, and its values stand in the order of EstimatedFields, so one index k means the
 * same quantity in both stages. After both stages the slots are tallied, the values of each
 * quantity sorted, and the percentile and BCa intervals read off. The notes come last because they
 * depend on the sorted values, the intervals and the failure counts.
 */
#include "analysis/Bootstrap.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "analysis/Quantile.h"
#include "analysis/RefitStart.h"
#include "text/NumberText.h"

namespace ostrevy {

namespace {

// Upper limit on the jackknife refits. A sample of up to 100 values is left out one value at a
// time; a larger one in 100 groups, so the cost does not grow with the number of refits.
constexpr int kJackknifeGroups = 100;

// What one fit (replicate or jackknife) leaves: its status, its message and
// the estimated quantities in the order of EstimatedFields.
struct RefitSlot {
  // Refused until a fit reports otherwise, so an unwritten slot is not tallied as fitted.
  FitStatus Status = FitStatus::Refused;
  bool Converged = true;
  std::string Message;
  std::vector<extended> Values;
  FittedDistribution Fit;
};

// Fits the sample in the workspace's store from the start the refit-start
// rule gives for it.
void Refit(ModelChoice choice, const StartValues& start, const std::vector<int>& fields, FitWorkspace& ws,
           RefitSlot& slot) {
  // The start is worked out from the values now in the store, so the sample must be put there
  // before this call.
  const FitOutcome out = FitSample(choice, RefitStart(start, choice, ws.Store.Values()), ws);
  slot.Status = out.Status;
  slot.Converged = out.Results.Converged;
  if (out.Status != FitStatus::Done) {
    slot.Message = out.Message();
    return;
  }
  slot.Fit = out.Results.Fit;
  slot.Values.reserve(fields.size());
  // Values is filled only for a finished fit and then has one entry per field; an absent value
  // becomes 0 so that later entries keep their positions.
  for (const int field : fields) slot.Values.push_back(out.Values[static_cast<std::size_t>(field)].value_or(0));
}

// Puts sorted values into the workspace's store.
void PutSorted(FitWorkspace& ws, const std::vector<extended>& values) {
  ws.Store.Store(values);
}

// The acceleration from jackknife values: sum d^3 / (6 (sum d^2)^1.5) with d
// the deviations from their mean; 0 when they do not vary.
extended Acceleration(const std::vector<extended>& jack) {
  const extended mean = std::accumulate(jack.begin(), jack.end(), 0.0L) / static_cast<extended>(jack.size());
  extended s2 = 0, s3 = 0;
  for (const extended v : jack) {
    // The deviation is mean minus value, and the sign matters because it is cubed. For 1, 2, 6 the
    // mean is 3 and d is 2, 1, -3, so s2 = 14, s3 = -18 and the result is about -0.057.
    const extended d = mean - v;
    s2 += d * d;
    s3 += d * d * d;
  }
  return s2 > 0 ? s3 / (6 * s2 * std::sqrt(s2)) : 0.0L;
}

// Shifts the percentile levels for bias (z0) and for skewness (acceleration), then reads the
// interval at the shifted levels. The values must be sorted and not empty. Without a usable shift
// there is no interval.
std::optional<Interval> BcaInterval(const std::vector<extended>& sorted, extended estimate, extended acceleration,
                                    extended level) {
  const auto below = std::lower_bound(sorted.begin(), sorted.end(), estimate) - sorted.begin();
  const auto equal = std::upper_bound(sorted.begin(), sorted.end(), estimate) - sorted.begin() - below;
  // Replicates equal to the estimate count half, so ties do not look like bias. For 1, 2, 2, 3 and
  // an estimate of 2, the share is (1 + 2/2)/4 = 0.5 and z0 is 0.
  const extended share = (static_cast<extended>(below) + static_cast<extended>(equal) / 2) /
                         static_cast<extended>(sorted.size());
  // With the estimate outside all replicates z0 would be infinite, and NormalQuantile throws at 0
  // and 1.
  if (share <= 0 || share >= 1) return std::nullopt;
  const extended z0 = NormalQuantile(share);
  const auto adjusted = [&](extended p) -> std::optional<extended> {
    const extended z = z0 + NormalQuantile(p);
    const extended denominator = 1 - acceleration * z;
    // At or past zero the adjustment no longer keeps the order of the levels. The negated test
    // also catches NaN.
    if (!(denominator > 0)) return std::nullopt;
    // With z0 and acceleration both 0 this gives p back, and the interval equals the percentile
    // one.
    return NormalCdf(z0 + z / denominator);
  };
  const auto low = adjusted((1 - level) / 2);
  const auto high = adjusted((1 + level) / 2);
  if (!low || !high) return std::nullopt;
  return Interval{SortedQuantile(sorted, *low), SortedQuantile(sorted, *high)};
}

std::string Percent(int part, int whole) {
  return FormatFixed(static_cast<extended>(part) * 100 / static_cast<extended>(whole), 0, 1);
}

// Why an interval leaves out its estimate, or nothing when it holds it.
std::string ExclusionNote(const BootstrapResult& result, const ParameterInterval& p) {
  const auto excludes = [&](const std::optional<Interval>& i) {
    // An estimate exactly on an end counts as inside, and an interval that was not formed excludes
    // nothing.
    return i && (p.Estimate < i->Low || p.Estimate > i->High);
  };
  const bool percentile = excludes(p.Percentile);
  const bool bca = excludes(p.BCa);
  if (!percentile && !bca) return {};
  // When both intervals miss the estimate, the percentile one decides the side that the text
  // reports.
  const std::optional<Interval>& i = percentile ? p.Percentile : p.BCa;
  const bool above = p.Estimate < i->Low;
  // Counts the replicates strictly beyond the estimate on the interval's side; the binary search
  // relies on Values being sorted.
  const auto beyond = above ? p.Values.end() - std::upper_bound(p.Values.begin(), p.Values.end(), p.Estimate)
                            : std::lower_bound(p.Values.begin(), p.Values.end(), p.Estimate) - p.Values.begin();
  std::string text = percentile && bca ? "the percentile and BCa intervals lie " : (percentile ? "the percentile interval lies " : "the BCa interval lies ");
  text += above ? "above" : "below";
  text += " the estimate (" + std::to_string(beyond) + " of " + std::to_string(p.Values.size()) +
          " replicate values are " + (above ? "larger" : "smaller") + "): ";
  const bool bound = BoundsEstimated(result.Choice) && (p.Field == kFieldA || p.Field == kFieldB);
  // The first matching cause wins. Many failures come first because they put every other reading
  // of the replicates in doubt.
  if (result.ManyFailed()) {
    text += "the replicates fitted are not typical of all drawn";
  } else if (bound) {
    text += "an estimated support bound sits at or beyond the sample's extreme value, so its bootstrap is not "
            "smooth and is biased";
  } else if (p.Field == kFieldLogLik) {
    text += "the sample's log-likelihood is atypical of the replicates'";
    if (result.Options.Kind == BootstrapKind::Parametric) text += " (a sign that the model fits the sample poorly)";
  } else if (percentile && !bca && p.BCa) {
    // Needs a BCa interval that exists and holds the estimate; if none could be formed, the last
    // case applies.
    text += "the estimator is biased at this sample size; the BCa interval corrects for the bias";
  } else {
    text += "the estimator is biased at this sample size";
  }
  return text;
}

void AddNotes(BootstrapResult& result) {
  for (ParameterInterval& p : result.Parameters) {
    if (result.ManyFailed()) {
      p.Notes.push_back(std::to_string(result.Failed()) + " of " + std::to_string(result.Options.Replicates) +
                        " replicates refused or faulted");
    }
    if (std::string note = ExclusionNote(result, p); !note.empty()) p.Notes.push_back(std::move(note));
  }
}

}  // namespace

std::string ParameterInterval::Note() const {
  std::string text;
  for (const std::string& note : Notes) text += (text.empty() ? "" : "; ") + note;
  return text;
}

bool BootstrapResult::ManyFailed() const {
  // True above 5 percent: of 100 replicates, 5 failures give 100 > 100, which is false, and 6 give
  // 120 > 100. The product is taken in long long so that a large count cannot overflow int.
  return static_cast<long long>(Failed()) * 20 > static_cast<long long>(Options.Replicates);
}

std::string FailedReplicatesWarning(const BootstrapResult& result) {
  if (!result.ManyFailed()) return {};
  const int total = result.Options.Replicates;
  return std::to_string(result.Failed()) + " of " + std::to_string(total) + " replicates (" +
         Percent(result.Failed(), total) + " %) were refused or faulted: the intervals rest on the " +
         std::to_string(result.Done) + " fitted, which need not be typical of all";
}

// Interpolates linearly between neighbouring order statistics. For 10, 20, 30, 40 and p = 0.5, h
// is 1.5 and the result 25. The vector must not be empty.
extended SortedQuantile(const std::vector<extended>& sorted, extended p) {
  const extended h = (static_cast<extended>(sorted.size()) - 1) * std::clamp(p, 0.0L, 1.0L);
  const std::size_t lo = static_cast<std::size_t>(std::floor(h));
  // At p = 1, or with a single value, there is no right neighbour to interpolate towards.
  if (lo + 1 >= sorted.size()) return sorted.back();
  return sorted[lo] + (h - static_cast<extended>(lo)) * (sorted[lo + 1] - sorted[lo]);
}

// The order set here is the order of each slot's values and of the reported parameters.
std::vector<int> EstimatedFields(ModelChoice choice) {
  std::vector<int> fields;
  if (BoundsEstimated(choice)) fields.push_back(kFieldA);
  fields.push_back(kFieldM);
  if (BoundsEstimated(choice)) fields.push_back(kFieldB);
  if (!IsTriangular(choice)) fields.push_back(kFieldN1);
  if (HasTwoPowers(choice)) fields.push_back(kFieldN3);
  if (choice == ModelChoice::FixedUTSP) fields.push_back(kFieldAlpha);
  fields.push_back(kFieldLogLik);
  return fields;
}

// Using erfc instead of 1 + erf keeps the relative precision for very negative z, where that sum
// would cancel.
extended NormalCdf(extended z) { return std::erfc(-z / std::sqrt(2.0L)) / 2; }

extended NormalQuantile(extended p) {
  // A rational first guess (Acklam's, relative error 1.2e-9), then Halley
  // steps on NormalCdf to the precision of extended.
  static constexpr extended a[] = {-3.969683028665376e+01L, 2.209460984245205e+02L, -2.759285104469687e+02L,
                                   1.383577518672690e+02L,  -3.066479806614716e+01L, 2.506628277459239e+00L};
  static constexpr extended b[] = {-5.447609879822406e+01L, 1.615858368580409e+02L, -1.556989798598866e+02L,
                                   6.680131188771972e+01L,  -1.328068155288572e+01L};
  static constexpr extended c[] = {-7.784894002430293e-03L, -3.223964580411365e-01L, -2.400758277161838e+00L,
                                   -2.549732539343734e+00L, 4.374664141464968e+00L,  2.938163982698783e+00L};
  static constexpr extended d[] = {7.784695709041462e-03L, 3.224671290700398e-01L, 2.445134137142996e+00L,
                                   3.754408661907416e+00L};
  if (!(p > 0 && p < 1)) throw std::invalid_argument("NormalQuantile needs 0 < p < 1");
  extended x;
  if (p < 0.02425L || p > 1 - 0.02425L) {
    // Both tails use the lower-tail formula on the smaller of p and 1 - p; the sign is turned
    // afterwards for the upper one.
    const extended q = std::sqrt(-2 * std::log(p < 0.5L ? p : 1 - p));
    x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    if (p > 0.5L) x = -x;
  } else {
    const extended q = p - 0.5L;
    const extended r = q * q;
    x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
        (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
  }
  for (int step = 0; step < 2; ++step) {
    const extended e = NormalCdf(x) - p;
    // The error divided by the normal density at x, which is the Newton step; the next line adds
    // Halley's correction for the curvature.
    const extended u = e * std::sqrt(2 * 3.14159265358979323846264338327950288L) * std::exp(x * x / 2);
    x -= u / (1 + x * u / 2);
  }
  return x;
}

BootstrapResult RunBootstrap(ModelChoice choice, const FitStart& start, std::span<const extended> sample,
                             const BootstrapOptions& options, const ReplicateControl& control) {
  const ParsedStart parsed = ParseStart(start, choice);
  // The numeric overload makes its own checks of the options and the sample, so none are needed
  // before this call.
  if (parsed.Values) return RunBootstrap(choice, *parsed.Values, sample, options, control);
  // Texts that are not numbers: the sample's own fit is refused with their
  // messages (after the same checks of the options and the sample).
  if (options.Replicates < 1) throw std::invalid_argument("The bootstrap needs at least one replicate");
  if (!(options.Level > 0 && options.Level < 1)) throw std::invalid_argument("The level lies between 0 and 1");
  FitWorkspace ws;
  LoadSample(ws.Store, sample);
  BootstrapResult result;
  result.Choice = choice;
  result.Options = options;
  result.Original = RefusedStart(parsed);
  return result;
}

BootstrapResult RunBootstrap(ModelChoice choice, const StartValues& start, std::span<const extended> sample,
                             const BootstrapOptions& options, const ReplicateControl& control) {
  if (options.Replicates < 1) throw std::invalid_argument("The bootstrap needs at least one replicate");
  if (!(options.Level > 0 && options.Level < 1)) throw std::invalid_argument("The level lies between 0 and 1");

  BootstrapResult result;
  result.Choice = choice;
  result.Options = options;
  const std::vector<int> fields = EstimatedFields(choice);

  std::vector<extended> data;
  {
    FitWorkspace ws;
    LoadSample(ws.Store, sample);
    // Copied out because the workspace ends with this block, while both resampling stages still
    // need the values.
    data.assign(ws.Store.Values().begin(), ws.Store.Values().end());
    result.Original = FitSample(choice, start, ws);
  }
  // Without a fit there is nothing to resample from; the caller finds the reason in Original.
  if (result.Original.Status != FitStatus::Done) return result;
  const FittedDistribution fitted = result.Original.Results.Fit;
  const auto n = static_cast<std::int32_t>(data.size());

  const int groups = std::min<int>(n, kJackknifeGroups);
  // Progress is reported against both stages together, so the jackknife continues the count where
  // the replicates stopped.
  const int total = options.Replicates + groups;
  ReplicateControl run = control;
  // The seed in the options replaces whatever seed the caller's control carries.
  run.Seed = options.Seed;

  // The replicates.
  std::vector<RefitSlot> replicates(static_cast<std::size_t>(options.Replicates));
  run.Progress = [&](int done, int) {
    if (control.Progress) control.Progress(done, total);
  };
  // The slots are allocated beforehand and each index writes only its own, so the results do not
  // depend on the order in which replicates finish.
  const bool ran = RunReplicates(options.Replicates, run, [&](int index, FitWorkspace& ws, std::mt19937_64& rng) {
    std::vector<extended> drawn;
    if (options.Kind == BootstrapKind::Parametric) {
      drawn = DrawSortedSample(fitted, n, rng);
    } else {
      // Counts of each data value drawn, then the values in order: sorted
      // without a sort, because the data are.
      std::vector<std::int32_t> counts(static_cast<std::size_t>(n));
      std::uniform_int_distribution<std::int32_t> pick(0, n - 1);
      for (std::int32_t i = 0; i < n; ++i) ++counts[static_cast<std::size_t>(pick(rng))];
      drawn.reserve(static_cast<std::size_t>(n));
      // With data 1, 4, 9 and picks 2, 0, 2 the counts are 1, 0, 2 and the sample drawn is 1, 9,
      // 9.
      for (std::int32_t i = 0; i < n; ++i) drawn.insert(drawn.end(), counts[i], data[static_cast<std::size_t>(i)]);
    }
    PutSorted(ws, drawn);
    Refit(choice, start, fields, ws, replicates[static_cast<std::size_t>(index)]);
  });
  if (!ran) {
    result.Status = BootstrapStatus::Cancelled;
    return result;
  }

  // The jackknife of the original sample, for the BCa acceleration.
  std::vector<RefitSlot> jackknife(static_cast<std::size_t>(groups));
  run.Progress = [&](int done, int) {
    if (control.Progress) control.Progress(options.Replicates + done, total);
  };
  // The generator is left unnamed because the groups are fixed by position and nothing is drawn.
  const bool jackknifed = RunReplicates(groups, run, [&](int group, FitWorkspace& ws, std::mt19937_64&) {
    std::vector<extended> kept;
    kept.reserve(data.size());
    for (std::int32_t i = 0; i < n; ++i) {
      // Leaves out every groups-th value, so each group is spread over the whole range of the
      // sorted data. With 250 values and 100 groups, group 3 drops indexes 3, 103 and 203, while
      // group 60 drops 60 and 160.
      if (i % groups != group) kept.push_back(data[static_cast<std::size_t>(i)]);
    }
    PutSorted(ws, kept);
    Refit(choice, start, fields, ws, jackknife[static_cast<std::size_t>(group)]);
  });
  if (!jackknifed) {
    result.Status = BootstrapStatus::Cancelled;
    return result;
  }

  // Going through the slots by index makes the first refusal and first fault those of the lowest
  // index, not of the earliest to finish.
  for (const RefitSlot& slot : replicates) {
    switch (slot.Status) {
      case FitStatus::Done:
        ++result.Done;
        result.Fits.push_back(slot.Fit);
        // A fit that did not converge still counts as done, and its values enter the intervals.
        if (!slot.Converged) ++result.NotConverged;
        break;
      case FitStatus::Refused:
        if (result.Refused++ == 0) result.FirstRefusal = slot.Message;
        break;
      case FitStatus::Fault:
        if (result.Faulted++ == 0) result.FirstFault = slot.Message;
        break;
    }
  }
  result.JackknifeFits = groups;
  for (const RefitSlot& slot : jackknife) {
    if (slot.Status != FitStatus::Done) ++result.JackknifeFailed;
  }

  for (std::size_t k = 0; k < fields.size(); ++k) {
    ParameterInterval p;
    p.Field = fields[k];
    p.Estimate = result.Original.Values[static_cast<std::size_t>(fields[k])].value_or(0);
    for (const RefitSlot& slot : replicates) {
      if (slot.Status == FitStatus::Done) p.Values.push_back(slot.Values[k]);
    }
    std::sort(p.Values.begin(), p.Values.end());
    if (!p.Values.empty()) {
      p.Percentile = Interval{SortedQuantile(p.Values, (1 - options.Level) / 2),
                              SortedQuantile(p.Values, (1 + options.Level) / 2)};
    }
    // The deviation divides by count - 1, so a single value gives no standard error.
    if (p.Values.size() >= 2) {
      const extended count = static_cast<extended>(p.Values.size());
      const extended mean = std::accumulate(p.Values.begin(), p.Values.end(), 0.0L) / count;
      extended ss = 0;
      for (const extended v : p.Values) ss += (v - mean) * (v - mean);
      p.StdError = std::sqrt(ss / (count - 1));
    }
    // One failed jackknife fit rules out BCa for every parameter: its slot has no values to index,
    // and the acceleration needs all groups. A single group would show no variation.
    if (!p.Values.empty() && result.JackknifeFailed == 0 && groups >= 2) {
      std::vector<extended> jack;
      for (const RefitSlot& slot : jackknife) jack.push_back(slot.Values[k]);
      p.BCa = BcaInterval(p.Values, p.Estimate, Acceleration(jack), options.Level);
    }
    result.Parameters.push_back(std::move(p));
  }
  AddNotes(result);
  result.Status = BootstrapStatus::Done;
  return result;
}

}  // namespace ostrevy
