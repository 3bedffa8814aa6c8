#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "command/FittedDistribution.h"
#include "command/ModelChoice.h"
#include "engine/Engine.h"
#include "sample/SampleStore.h"
#include "text/Extended.h"

namespace ostrevy {

// The Estimate command without any user interface: it reads the four
// parameter texts and the model choice, checks them against the
// sample, runs the one estimator they select and hands the eight result
// fields to its caller. The window and ostrevy-fit only move texts between
// this command and their own inputs and outputs. It is a text front (the
// four texts parsed, a text that is not a number refused by name) over a
// numeric core that work beyond the window (analysis/) calls directly.

struct EstimateInput {
  std::string TextA;  // Edit1
  std::string TextM;  // Edit2
  std::string TextB;  // Edit3
  std::string TextN;  // Edit4, not read for the triangular models
  // The option groups RadioGroup3, RadioGroup1 and RadioGroup2, decoded.
  ModelChoice Model = ModelChoice::FixedTriangular;
};

// The starting solution as numbers: the four texts once parsed. N is not
// read for the triangular models.
struct StartValues {
  extended A = 0;
  extended M = 0.5L;
  extended B = 1;
  extended N = 2;
};

// The eight result fields in the order the command writes them.
enum ResultField : int {
  kFieldA = 0,      // Panel1
  kFieldM = 1,      // Panel2
  kFieldB = 2,      // Panel3
  kFieldN1 = 3,     // Panel4
  kFieldN3 = 4,     // Panel10
  kFieldAlpha = 5,  // Panel8
  kFieldLogLik = 6,  // Panel15
  kFieldLik = 7,     // Panel16
};
constexpr int kResultFieldCount = 8;

// The label shown beside each result field.
const char* ResultLabel(int field);

// What the command asks of whoever runs it.
class EstimateView {
 public:
  virtual ~EstimateView() = default;
  // A modal information box; returns when the user has closed it.
  virtual void Inform(const std::string& text) = 0;
  // Shows or hides the wait label; showing it lets pending messages run once.
  virtual void ShowWait(bool visible) = 0;
  // Writes one result field. `value` is the unrounded number behind the
  // text, absent when the text is empty (or, for the likelihood of a sample
  // beyond the window's size, when it lies beyond the range of extended).
  virtual void WriteField(int field, const std::string& text, std::optional<extended> value) = 0;
};

// What a run that wrote all eight fields gives back; a refusal or a fault
// leaves it as it was.
struct EstimateResults {
  ModelChoice Model = ModelChoice::FixedTriangular;
  // The fitted distribution on the data's scale (the support [a, b] typed or
  // estimated) and the log-likelihood of the data.
  FittedDistribution Fit;
  extended LogLik = 0;
  bool BoundsEstimated = false;
  // GTSP/UTSP: the iterations the search made and whether it converged.
  std::int32_t Iterations = 0;
  bool Converged = true;
};

enum class EstimateOutcome {
  Done,     // all eight fields written
  Refused,  // the input was refused in an information box; no field written
};

// Runs the command on the engine and the sample store it is connected to
// (Engine::Connect), so the sample checked is the sample estimated.
// Arithmetic faults (ArithmeticFault) propagate to the
// caller after the wait label has been hidden again; the fields written
// before the fault keep their new texts.
EstimateOutcome RunEstimate(const EstimateInput& input, Engine& engine, EstimateView& view, EstimateResults& results);

// The text front alone: the texts the model reads, parsed; each text that is
// not a number is named in an information box ("Parameter a is not a
// number", then m, b, n), and nothing is returned.
std::optional<StartValues> ParseStartTexts(const EstimateInput& input, EstimateView& view);

// The numeric core: the command from parsed start values on (the empty
// sample, the three checks, the estimate and the eight fields), with the
// same messages and faults as RunEstimate.
EstimateOutcome RunEstimate(ModelChoice model, const StartValues& start, Engine& engine, EstimateView& view,
                            EstimateResults& results);

// The text the general error handler shows for an error: a full stop is
// added when the last character's code is above that of the full stop.
std::string ErrorBoxText(std::string_view what);

}  // namespace ostrevy
