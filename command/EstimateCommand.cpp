#include "command/EstimateCommand.h"

#include "engine/Faults.h"
#include "text/NumberText.h"

namespace ostrevy {

namespace {

constexpr const char* kLabels[kResultFieldCount] = {
    "Parameter A",       "Parameter M",     "Parameter B",    "Parameter n or n1",
    "Parameter n or n3", "Parameter alpha", "Log-Likelihood", "Likelihood",
};

// Parses one edit's text; a text that is not a number is refused by name.
bool ParseParameter(const std::string& text, const char* name, EstimateView& view, extended& value) {
  bool ok = false;
  value = ParseReal(text, ok);
  if (!ok) view.Inform(std::string("Parameter ") + name + " is not a number");
  return ok;
}

// Writes one number as every result field shows it.
void WriteNumber(EstimateView& view, int field, extended value) {
  view.WriteField(field, FormatFixed(value, 10, 8), value);
}

void WriteEmpty(EstimateView& view, int field) { view.WriteField(field, std::string(), std::nullopt); }

// Hides the wait label however the estimation ends.
class WaitLabel {
 public:
  explicit WaitLabel(EstimateView& view) : view_(view) { view_.ShowWait(true); }
  ~WaitLabel() { Hide(); }
  void Hide() {
    if (shown_) {
      shown_ = false;
      view_.ShowWait(false);
    }
  }
  WaitLabel(const WaitLabel&) = delete;
  WaitLabel& operator=(const WaitLabel&) = delete;

 private:
  EstimateView& view_;
  bool shown_ = true;
};

}  // namespace

const char* ResultLabel(int field) {
  return field >= 0 && field < kResultFieldCount ? kLabels[field] : "";
}

namespace {

// An estimate on the unit scale, as the estimators give it back. The support
// is [0, 1] unless the bounds are estimated.
struct UnitEstimate {
  FitModel Model = FitModel::Triangular;
  extended A = 0;
  extended M = 0;
  extended B = 1;
  extended N1 = 2;
  extended N3 = 2;
  extended Alpha = 1;
  std::int32_t Iterations = 0;
  bool Converged = true;
};

// Runs the one estimator the model choice selects on the standardised sample;
// the log-likelihood of the standardised sample goes to engine.LogLik.
UnitEstimate EstimateOnUnitScale(ModelChoice model, Engine& engine) {
  UnitEstimate unit;
  extended n = 2;
  switch (model) {
    case ModelChoice::FixedTriangular:
      engine.EstimateUnimodal(true, unit.M, n, engine.LogLik);
      break;
    case ModelChoice::FixedTSP:
      unit.Model = FitModel::TSP;
      engine.EstimateTSPFixed(unit.M, n, engine.LogLik);
      break;
    case ModelChoice::FixedGTSP:
    case ModelChoice::FixedUTSP:
      unit.Model = model == ModelChoice::FixedGTSP ? FitModel::GTSP : FitModel::UTSP;
      engine.EstimateUTSPFixed(unit.N1, unit.N3, unit.M, unit.Alpha, model == ModelChoice::FixedGTSP, engine.LogLik,
                               &unit.Iterations, &unit.Converged);
      return unit;
    case ModelChoice::BoundsTriangular:
    case ModelChoice::BoundsTSP: {
      const bool triangular = model == ModelChoice::BoundsTriangular;
      unit.Model = triangular ? FitModel::Triangular : FitModel::TSP;
      std::int32_t split = 0;
      extended maxLogM = 0;
      unit.A = engine.EstimateSupport(1, engine.SampleSize, triangular, unit.B, unit.M, n, split, maxLogM,
                                      engine.LogLik);
      break;
    }
  }
  unit.N1 = n;
  unit.N3 = n;
  return unit;
}

}  // namespace

std::optional<StartValues> ParseStartTexts(const EstimateInput& input, EstimateView& view) {
  // n is not read for a triangular model. Every text that is not a number is
  // named, and then the command ends.
  StartValues start;
  bool parsed = ParseParameter(input.TextA, "a", view, start.A);
  parsed = ParseParameter(input.TextM, "m", view, start.M) && parsed;
  parsed = ParseParameter(input.TextB, "b", view, start.B) && parsed;
  start.N = 2;
  if (!IsTriangular(input.Model)) parsed = ParseParameter(input.TextN, "n", view, start.N) && parsed;
  if (!parsed) return std::nullopt;
  return start;
}

EstimateOutcome RunEstimate(const EstimateInput& input, Engine& engine, EstimateView& view, EstimateResults& results) {
  const std::optional<StartValues> start = ParseStartTexts(input, view);
  if (!start) return EstimateOutcome::Refused;
  return RunEstimate(input.Model, *start, engine, view, results);
}

EstimateOutcome RunEstimate(ModelChoice model, const StartValues& start, Engine& engine, EstimateView& view,
                            EstimateResults& results) {
  const SampleStore& store = engine.Store();
  engine.ParamA = start.A;
  engine.ParamM = start.M;
  engine.ParamB = start.B;
  // The triangular models hold n at 2, whatever the start says.
  engine.ParamN = IsTriangular(model) ? 2 : start.N;

  // Without a sample there is nothing to check the bounds against.
  if (store.DataCount == 0) {
    view.Inform("The sample is empty: read an ordered data file first");
    return EstimateOutcome::Refused;
  }

  // The bounds must enclose the sample and m must lie between them; every
  // check that fails says so.
  bool passed = true;
  if (engine.ParamA >= store.X[1]) {
    view.Inform("Parameter A should be strictly less than X(1)");
    passed = false;
  }
  if (engine.ParamB <= store.LastValue()) {
    view.Inform("Parameter B should be strictly larger than X(s)");
    passed = false;
  }
  if (engine.ParamM > engine.ParamB || engine.ParamM < engine.ParamA) {
    view.Inform("Parameter M should be in [A,B]");
    passed = false;
  }
  if (!passed) return EstimateOutcome::Refused;

  // The sample onto [0, 1] by the typed bounds, and the estimate there.
  WaitLabel wait(view);
  UnitEstimate unit;
  try {
    engine.StandardiseSample();
    unit = EstimateOnUnitScale(model, engine);
  } catch (const SampleRefusal& refusal) {
    wait.Hide();
    view.Inform(refusal.what());
    return EstimateOutcome::Refused;
  }

  // Back to the data's scale, and the fields from the fitted distribution in
  // their fixed order. Each bound is converted just before its field is
  // written, so a fault leaves the fields before it written.
  const extended a0 = engine.ParamA;
  const extended b0 = engine.ParamB;
  const extended width = Checked(b0 - a0);
  const auto toData = [&](extended z) { return Checked(Checked(width * z) + a0); };
  const bool estimated = BoundsEstimated(model);
  const bool twoPowers = HasTwoPowers(model);

  engine.LogLik = Checked(engine.LogLik - Checked(static_cast<extended>(engine.SampleSize) * Ln(width)));
  FittedDistribution fit{unit.Model, a0, 0, b0, unit.N1, unit.N3, unit.Alpha};
  if (estimated) {
    fit.A = toData(unit.A);
    WriteNumber(view, kFieldA, fit.A);
  } else {
    WriteEmpty(view, kFieldA);
  }
  fit.M = toData(unit.M);
  engine.ParamM = fit.M;
  WriteNumber(view, kFieldM, fit.M);
  if (estimated) {
    fit.B = toData(unit.B);
    WriteNumber(view, kFieldB, fit.B);
  } else {
    WriteEmpty(view, kFieldB);
  }
  WriteNumber(view, kFieldN1, fit.N1);
  WriteNumber(view, kFieldN3, fit.N3);
  if (twoPowers) {
    WriteNumber(view, kFieldAlpha, fit.Alpha);
  } else {
    WriteEmpty(view, kFieldAlpha);
  }
  WriteNumber(view, kFieldLogLik, engine.LogLik);
  if (store.DataCount > kMaxSampleSize) {
    // Samples beyond the window's size: a likelihood beyond the range of
    // extended is written as decimal text, not raised as an overflow of the
    // display. Within the range the text is the same.
    view.WriteField(kFieldLik, FormatFixedExp(engine.LogLik, 10, 8), FiniteExp(engine.LogLik));
  } else {
    WriteNumber(view, kFieldLik, Exp(engine.LogLik));
  }

  results.Model = model;
  results.Fit = fit;
  results.LogLik = engine.LogLik;
  results.BoundsEstimated = estimated;
  results.Iterations = unit.Iterations;
  results.Converged = unit.Converged;

  // The wait label goes; a search stopped by its cap says so.
  wait.Hide();
  if (!unit.Converged) {
    view.Inform(Engine::NotConvergedMessage(unit.Iterations));
  }
  return EstimateOutcome::Done;
}

std::string ErrorBoxText(std::string_view what) {
  std::string text(what);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
  return text;
}

}  // namespace ostrevy
