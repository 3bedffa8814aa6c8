#include "command/FitSample.h"

#include <algorithm>
#include <cmath>

#include "engine/Faults.h"

namespace ostrevy {

namespace {

// Collects what the Estimate command would show in the window.
class CollectingView : public EstimateView {
 public:
  explicit CollectingView(FitOutcome& outcome) : outcome_(outcome) {}
  void Inform(const std::string& text) override { outcome_.Messages.push_back(text); }
  void ShowWait(bool) override {}
  void WriteField(int field, const std::string& text, std::optional<extended> value) override {
    outcome_.Texts[field] = text;
    outcome_.Values[field] = value;
  }

 private:
  FitOutcome& outcome_;
};

}  // namespace

void SelectModel(ModelChoice choice, EstimateInput& input) {
  switch (choice) {
    case ModelChoice::FixedTriangular:
    case ModelChoice::FixedTSP:
    case ModelChoice::FixedGTSP:
    case ModelChoice::FixedUTSP:
      input.Support = kBoundsFixed;
      input.FixedChoice = static_cast<int>(choice) - static_cast<int>(ModelChoice::FixedTriangular);
      break;
    case ModelChoice::BoundsTriangular:
    case ModelChoice::BoundsTSP:
      input.Support = kEstimateBounds;
      input.BoundsChoice = static_cast<int>(choice) - static_cast<int>(ModelChoice::BoundsTriangular);
      break;
  }
}

ModelChoice SelectedModel(const EstimateInput& input) {
  if (input.Support == kEstimateBounds) {
    return input.BoundsChoice == kBoundsTSP ? ModelChoice::BoundsTSP : ModelChoice::BoundsTriangular;
  }
  switch (input.FixedChoice) {
    case kFixedTSP:
      return ModelChoice::FixedTSP;
    case kFixedGTSP:
      return ModelChoice::FixedGTSP;
    case kFixedUTSP:
      return ModelChoice::FixedUTSP;
    default:
      return ModelChoice::FixedTriangular;
  }
}

const char* ModelChoiceName(ModelChoice choice) {
  switch (choice) {
    case ModelChoice::FixedTriangular:
      return "triangular";
    case ModelChoice::FixedTSP:
      return "tsp";
    case ModelChoice::FixedGTSP:
      return "gtsp";
    case ModelChoice::FixedUTSP:
      return "utsp";
    case ModelChoice::BoundsTriangular:
      return "triangular-bounds";
    case ModelChoice::BoundsTSP:
      return "tsp-bounds";
  }
  return "";
}

bool BoundsEstimated(ModelChoice choice) {
  return choice == ModelChoice::BoundsTriangular || choice == ModelChoice::BoundsTSP;
}

std::string FitOutcome::Message() const {
  std::string joined;
  for (const auto& text : Messages) {
    if (!joined.empty()) joined += "; ";
    joined += text;
  }
  return joined;
}

FitOutcome FitSample(ModelChoice choice, const FitStart& start, TGlobForm& engine, const TBetaCalcForm& store) {
  EstimateInput input;
  input.TextA = start.A;
  input.TextM = start.M;
  input.TextB = start.B;
  input.TextN = start.N;
  SelectModel(choice, input);
  FitOutcome outcome;
  CollectingView view(outcome);
  try {
    const EstimateOutcome ran = RunEstimate(input, engine, store, view, outcome.Results);
    outcome.Status = ran == EstimateOutcome::Done ? FitStatus::Done : FitStatus::Refused;
  } catch (const ArithmeticFault& fault) {
    outcome.Status = FitStatus::Fault;
    outcome.Messages.push_back(fault.what());
  }
  return outcome;
}

FitOutcome FitSample(ModelChoice choice, const FitStart& start, FitWorkspace& workspace) {
  return FitSample(choice, start, workspace.Engine, workspace.Store);
}

void LoadSample(TBetaCalcForm& store, std::span<const extended> values) {
  if (values.size() > static_cast<std::size_t>(kMaxSampleSize)) {
    throw DataFileError("The data file holds more than 10000 values");
  }
  for (const extended v : values) {
    if (!std::isfinite(v)) throw DataFileError("Invalid numeric input");
  }
  std::copy(values.begin(), values.end(), store.X.begin() + 1);
  std::sort(store.X.begin() + 1, store.X.begin() + 1 + static_cast<std::ptrdiff_t>(values.size()));
  store.DataCount = static_cast<std::int32_t>(values.size());
}

}  // namespace ostrevy
