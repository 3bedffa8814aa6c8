#pragma once
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command/EstimateCommand.h"
#include "engine/Dist_Unit.h"
#include "engine/Engine.h"
#include "sample/SampleStore.h"
#include "text/Extended.h"

namespace ostrevy {

// The choice an input runs, set and read (ModelChoice, its names and its
// option indices are in command/ModelChoice.h).
void SelectModel(ModelChoice choice, EstimateInput& input);
ModelChoice SelectedModel(const EstimateInput& input);

// The starting solution as typed into the four edits. Front ends hand these
// texts over; analysis/ parses them once (ParseStart) and works on the
// values.
struct FitStart {
  std::string A = "0";
  std::string M = "0.5";
  std::string B = "1";
  std::string N = "2";
};

enum class FitStatus {
  Done,     // all eight fields written
  Refused,  // the input or the sample was refused; no field written
  Fault,    // an arithmetic fault; the fields written before it are kept
};

// One run of the Estimate command without a window: the same checks, the same
// estimators and the same texts, with what the window would show collected.
struct FitOutcome {
  FitStatus Status = FitStatus::Refused;
  // The information boxes' texts in order (refusals, the iteration cap's
  // notice) and, for a fault, the fault's text last.
  std::vector<std::string> Messages;
  std::array<std::string, kResultFieldCount> Texts{};
  std::array<std::optional<extended>, kResultFieldCount> Values{};
  // The fields the command wrote (a fault stops it part way).
  std::array<bool, kResultFieldCount> Written{};
  // Valid when Status is Done: the fitted distribution on the data's scale,
  // the log-likelihood, the GTSP/UTSP iterations and whether they converged.
  EstimateResults Results;

  // The messages joined by "; " (one line for tables).
  std::string Message() const;
};

// The Estimate command's view that records what it shows into an outcome:
// the messages in order, the fields' texts and values. The window and
// ostrevy-fit derive from it to show them as well.
class OutcomeView : public EstimateView {
 public:
  explicit OutcomeView(FitOutcome& outcome) : outcome_(outcome) {}
  void Inform(const std::string& text) override { outcome_.Messages.push_back(text); }
  void ShowWait(bool) override {}
  void WriteField(int field, const std::string& text, std::optional<extended> value) override {
    outcome_.Texts[field] = text;
    outcome_.Values[field] = value;
    outcome_.Written[field] = true;
  }

 private:
  FitOutcome& outcome_;
};

// One thread's own engine: a sample store and the engine connected to it.
// Work in parallel uses one workspace per thread and shares none.
struct FitWorkspace {
  SampleStore Store;
  TDistForm Dist;
  ostrevy::Engine Engine;
  FitWorkspace() {
    Engine.FormCreate();
    Engine.Connect(Store, Dist);
  }
  FitWorkspace(const FitWorkspace&) = delete;
  FitWorkspace& operator=(const FitWorkspace&) = delete;
};

// The texts of a start parsed as the Estimate command parses them for
// `choice` (n not read for a triangular model): the values, or the messages
// of the texts that are not numbers, in the command's order.
struct ParsedStart {
  std::optional<StartValues> Values;
  std::vector<std::string> Messages;
};
ParsedStart ParseStart(const FitStart& start, ModelChoice choice);

// The outcome of a run whose start texts were refused: their messages.
FitOutcome RefusedStart(const ParsedStart& parsed);

// Runs one estimate of the sample in the store `engine` is connected to
// (Engine::Connect). Never throws for a refusal or an arithmetic fault: both
// come back in the outcome.
FitOutcome FitSample(ModelChoice choice, const FitStart& start, Engine& engine);
// Likewise on a workspace's own store and engine.
FitOutcome FitSample(ModelChoice choice, const FitStart& start, FitWorkspace& workspace);
// Likewise from parsed start values (the Estimate command's numeric core):
// the same checks, estimators, texts and messages after the parsing.
FitOutcome FitSample(ModelChoice choice, const StartValues& start, Engine& engine);
FitOutcome FitSample(ModelChoice choice, const StartValues& start, FitWorkspace& workspace);

// Puts values into the store as a read of an ordered data file would leave
// them: sorted ascending, DataCount set, the store grown when it needs more
// slots. Throws DataFileError when there are more than `maxValues` values
// (the described reader's cap unless a large sample was asked for) or a value
// is not finite.
void LoadSample(SampleStore& store, std::span<const extended> values, std::int64_t maxValues = kMaxSampleSize);

}  // namespace ostrevy
