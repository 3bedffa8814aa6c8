#pragma once
// What the ostrevy module's source files share: the exception types, the
// fitted distribution and result as Python sees them, the input conversions
// and the fit on the calling thread's engine. Each file registers its part
// of the module (Register*), called once from PYBIND11_MODULE.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>  // in every part alike: the casters of optional, vector, array

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/FittedDistribution.h"
#include "analysis/Notices.h"
#include "command/FitSample.h"
#include "command/Vocabulary.h"
#include "text/Extended.h"

namespace ostrevy::python {

namespace py = pybind11;

// The module's exception types, created once at import.
extern PyObject* RefusedType;
extern PyObject* FaultType;
extern PyObject* DataFileType;

// A fitted distribution as Python sees it.
struct Distribution {
  FittedDistribution Fit;
};

// What one fit gives back.
struct FitResult {
  ModelChoice Choice = ModelChoice::FixedTriangular;
  FittedDistribution Fit;
  extended LogLik = 0;
  int Iterations = 0;
  bool Converged = true;
  std::vector<std::string> Messages;
  std::array<std::string, kResultFieldCount> Texts;
  // The fit offered beside this one (a better fit or the best regular fit),
  // itself a result with no offer of its own, and the notices as (kind, text).
  std::shared_ptr<const FitResult> Best;
  std::vector<std::pair<std::string, std::string>> Notices;
};

FitResult MakeResult(ModelChoice choice, const FitOutcome& outcome);
// Adds what analysis/Notices says beside the outcome to `result`.
void AddNotices(const FitNotices& notices, FitResult& result);

// How a fit that gave no result ended, to be raised (or returned) in Python.
struct Failure {
  Failure() = default;
  Failure(PyObject* type, std::string message) : Type(type), Message(std::move(message)) {}
  PyObject* Type = nullptr;
  std::string Message;
  // A fault beside which a fit is still offered: the exception carries it as
  // `best`, with the notices as `notices`.
  std::optional<FitResult> Beside;
};
// The exception object of a failure (`message` in place of its own).
py::object FailureObject(const Failure& failure, const std::string& message);
[[noreturn]] void Raise(const Failure& failure);

// Inputs (Inputs.cpp).
ModelChoice ChoiceOf(const std::string& model, const std::string& bounds);
// The starting solution as given: a value as its text, None as absent.
struct StartRequest {
  std::optional<std::string> A, M, B, N;
};
StartRequest StartOf(const py::handle& a, const py::handle& b, const py::handle& m, const py::handle& n);
// The start a fit of the sample (ascending) runs from: the given texts, and
// for each one absent the data's start (analysis/StartValues), or the
// engine's defaults 0, 0.5, 1, 2 when the sample gives none.
FitStart StartFor(const StartRequest& request, std::span<const extended> ascending);
FitStart StartFor(const StartRequest& request, const SampleStore& store);
// `context` ("sample 3: ") begins every message about the sample. A value
// that is not finite raises ValueError naming its index, unless checkFinite
// is false (the caller then asks NonFiniteMessage itself).
std::vector<extended> SampleValues(const py::handle& x, const std::string& context = "", bool checkFinite = true);
std::optional<std::string> NonFiniteMessage(const std::vector<extended>& values);

// Names and numbers as Python shows them (Inputs.cpp); the words are
// command/Vocabulary's.
const char* FieldName(int field, ModelChoice choice);
py::object Number(const std::optional<extended>& value);
std::string Text(extended value);
std::string Repr(const FittedDistribution& fit);

// Pickled state (Distribution.cpp). An 80-bit value travels as two doubles
// whose sum it is exactly, so a round trip compares equal.
py::tuple ExactPair(extended value);
extended FromExactPair(const py::handle& pair);
py::tuple DistributionState(const FittedDistribution& fit);
FittedDistribution DistributionFromState(const py::tuple& state);
bool SameFit(const FittedDistribution& x, const FittedDistribution& y);

// The engine of the calling thread, made at its first fit (Fits.cpp).
FitWorkspace& ThreadWorkspace();
// Puts the caller's values into a workspace; values no data file could hold
// are bad input.
std::optional<Failure> Load(FitWorkspace& workspace, const std::vector<extended>& values);

void RegisterDistribution(py::module_& mod);
void RegisterResults(py::module_& mod);
void RegisterFits(py::module_& mod);
void RegisterAnalyses(py::module_& mod);

}  // namespace ostrevy::python
