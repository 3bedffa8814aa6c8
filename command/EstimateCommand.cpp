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

bool IsTriangular(const EstimateInput& input) {
  return (input.Support == kBoundsFixed && input.FixedChoice == kFixedTriangular) ||
         (input.Support == kEstimateBounds && input.BoundsChoice == kBoundsTriangular);
}

EstimateOutcome RunEstimate(const EstimateInput& input, TGlobForm& engine, const TBetaCalcForm& store,
                            EstimateView& view, EstimateResults& results) {
  // 1-2. The four texts; n is not read for a triangular model. Every text
  // that is not a number is named, and then the command ends.
  const bool triangular = IsTriangular(input);
  extended a = 0, m = 0, b = 0, n = 2;
  bool parsed = ParseParameter(input.TextA, "a", view, a);
  parsed = ParseParameter(input.TextM, "m", view, m) && parsed;
  parsed = ParseParameter(input.TextB, "b", view, b) && parsed;
  if (!triangular) parsed = ParseParameter(input.TextN, "n", view, n) && parsed;
  if (!parsed) return EstimateOutcome::Refused;
  engine.ParamA = a;
  engine.ParamM = m;
  engine.ParamB = b;
  engine.ParamN = n;

  // 3-4. The three checks, each with its own message.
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
  if (store.DataCount == 0) {
    view.Inform("The sample is empty: read an ordered data file first");
    return EstimateOutcome::Refused;
  }

  // 5-8. Standardise and run the one estimator the options select.
  WaitLabel wait(view);
  bool converged = true;
  std::int32_t iterations = 0;
  const bool fixed = input.Support == kBoundsFixed;
  const bool twoPowers = fixed && (input.FixedChoice == kFixedGTSP || input.FixedChoice == kFixedUTSP);
  try {
    engine.StandardiseSample();
    results.Lo = 1;
    results.Hi = engine.SampleSize;
    if (fixed) {
      switch (input.FixedChoice) {
        case kFixedTriangular:
          engine.EstimateUnimodal(true, results.M, results.N, engine.LogLik);
          break;
        case kFixedTSP:
          engine.EstimateTSPFixed(results.M, results.N, engine.LogLik);
          break;
        default:
          engine.EstimateUTSPFixed(results.N1, results.N3, results.M, results.Alpha,
                                   input.FixedChoice == kFixedGTSP, engine.LogLik, &iterations, &converged);
          break;
      }
    } else {
      results.A = engine.EstimateSupport(results.Lo, results.Hi, triangular, results.B, results.M, results.N,
                                         results.R, results.LogMMax, engine.LogLik);
    }
  } catch (const UserRefusal& refusal) {
    wait.Hide();
    view.Inform(refusal.what());
    return EstimateOutcome::Refused;
  }

  // 9. Back to the data's scale, the fields in their fixed order.
  const extended a0 = engine.ParamA;
  const extended b0 = engine.ParamB;
  const extended width = Checked(b0 - a0);
  const auto toData = [&](extended z) { return Checked(Checked(width * z) + a0); };

  engine.LogLik = Checked(engine.LogLik - Checked(static_cast<extended>(engine.SampleSize) * Ln(width)));
  if (fixed) {
    WriteEmpty(view, kFieldA);
  } else {
    results.A = toData(results.A);
    WriteNumber(view, kFieldA, results.A);
  }
  engine.ParamM = toData(results.M);
  WriteNumber(view, kFieldM, engine.ParamM);
  if (fixed) {
    WriteEmpty(view, kFieldB);
  } else {
    results.B = toData(results.B);
    WriteNumber(view, kFieldB, results.B);
  }
  WriteNumber(view, kFieldN1, twoPowers ? results.N1 : results.N);
  WriteNumber(view, kFieldN3, twoPowers ? results.N3 : results.N);
  if (twoPowers) {
    WriteNumber(view, kFieldAlpha, results.Alpha);
  } else {
    WriteEmpty(view, kFieldAlpha);
  }
  WriteNumber(view, kFieldLogLik, engine.LogLik);
  WriteNumber(view, kFieldLik, Exp(engine.LogLik));

  // The fit just shown, on the data's scale.
  const extended fitA = fixed ? a0 : results.A;
  const extended fitB = fixed ? b0 : results.B;
  if (!fixed) {
    results.Fit = triangular ? TriangularFit(fitA, engine.ParamM, fitB)
                             : TSPFit(fitA, engine.ParamM, fitB, results.N);
  } else if (input.FixedChoice == kFixedTriangular) {
    results.Fit = TriangularFit(fitA, engine.ParamM, fitB);
  } else if (input.FixedChoice == kFixedTSP) {
    results.Fit = TSPFit(fitA, engine.ParamM, fitB, results.N);
  } else if (input.FixedChoice == kFixedGTSP) {
    results.Fit = GTSPFit(fitA, engine.ParamM, fitB, results.N1, results.N3);
  } else {
    results.Fit = UTSPFit(fitA, engine.ParamM, fitB, results.N1, results.N3, results.Alpha);
  }
  results.LogLik = engine.LogLik;
  results.BoundsEstimated = !fixed;
  results.Iterations = iterations;
  results.Converged = converged;

  // 10. Hide the wait label; a search stopped by its cap says so.
  wait.Hide();
  if (!converged) {
    view.Inform(TGlobForm::NotConvergedMessage(iterations));
  }
  return EstimateOutcome::Done;
}

std::string ErrorBoxText(std::string_view what) {
  std::string text(what);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
  return text;
}

}  // namespace ostrevy
