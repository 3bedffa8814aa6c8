/*
 * Runs the estimate command without a window, gathering its messages and results into one outcome.
 * A start given as texts is parsed first, and only a full parse goes on to the numeric overload,
 * where the estimate runs. The sample has to be loaded before a fit, because the command refuses
 * an empty store.
 */
#include "command/FitSample.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Faults.h"

namespace ostrevy {

void SelectModel(ModelChoice choice, EstimateInput& input) { input.Model = choice; }

ModelChoice SelectedModel(const EstimateInput& input) { return input.Model; }

std::string FitOutcome::Message() const {
  std::string joined;
  for (const auto& text : Messages) {
    if (!joined.empty()) joined += "; ";
    joined += text;
  }
  return joined;
}

ParsedStart ParseStart(const FitStart& start, ModelChoice choice) {
  EstimateInput input;
  input.TextA = start.A;
  input.TextM = start.M;
  input.TextB = start.B;
  input.TextN = start.N;
  SelectModel(choice, input);
  FitOutcome collected;
  OutcomeView view(collected);
  ParsedStart parsed;
  // Values stays empty if a text the model reads is not a number; a triangular model accepts any n
  // text, since it is not read.
  parsed.Values = ParseStartTexts(input, view);
  parsed.Messages = std::move(collected.Messages);
  return parsed;
}

FitOutcome RefusedStart(const ParsedStart& parsed) {
  FitOutcome outcome;
  outcome.Status = FitStatus::Refused;
  outcome.Messages = parsed.Messages;
  return outcome;
}

FitOutcome FitSample(ModelChoice choice, const FitStart& start, Engine& engine) {
  const ParsedStart parsed = ParseStart(start, choice);
  if (!parsed.Values) return RefusedStart(parsed);
  return FitSample(choice, *parsed.Values, engine);
}

FitOutcome FitSample(ModelChoice choice, const FitStart& start, FitWorkspace& workspace) {
  return FitSample(choice, start, workspace.Engine);
}

FitOutcome FitSample(ModelChoice choice, const StartValues& start, Engine& engine) {
  FitOutcome outcome;
  OutcomeView view(outcome);
  try {
    // Results is assigned only after all eight fields are written, so a refusal or fault leaves
    // its defaults.
    const EstimateOutcome ran = RunEstimate(choice, start, engine, view, outcome.Results);
    outcome.Status = ran == EstimateOutcome::Done ? FitStatus::Done : FitStatus::Refused;
  } catch (const ArithmeticFault& fault) {
    outcome.Status = FitStatus::Fault;
    outcome.Messages.push_back(fault.what());
  }
  return outcome;
}

FitOutcome FitSample(ModelChoice choice, const StartValues& start, FitWorkspace& workspace) {
  return FitSample(choice, start, workspace.Engine);
}

void LoadSample(SampleStore& store, std::span<const extended> values, std::int64_t maxValues) {
  if (values.size() > static_cast<std::size_t>(maxValues)) {
    throw DataFileError("The data file holds more than " + std::to_string(maxValues) + " values");
  }
  // Both checks come before Store, so a refused sample leaves the store untouched; a NaN would
  // also break the ordering std::sort relies on.
  for (const extended v : values) {
    if (!std::isfinite(v)) throw DataFileError("Invalid numeric input");
  }
  store.Store(values);
  // Values start at X[1], so slot 0 stays out of the sort: 3, 1, 2 gives X[1] = 1 and X[3] = 3.
  // The bound checks in RunEstimate take X[1] as the smallest value.
  std::sort(store.X.begin() + 1, store.X.begin() + 1 + static_cast<std::ptrdiff_t>(values.size()));
}

}  // namespace ostrevy
