// The module's inputs (model choice, starting solution, sample) and the
// names and numbers it shows.

#include <pybind11/numpy.h>

#include <charconv>

#include "python/Module.h"

namespace ostrevy::python {

// The model choice named by `model` and `bounds` ("fixed" or "estimate").
ModelChoice ChoiceOf(const std::string& model, const std::string& bounds) {
  if (bounds == "fixed") {
    if (model == "triangular") return ModelChoice::FixedTriangular;
    if (model == "tsp") return ModelChoice::FixedTSP;
    if (model == "gtsp") return ModelChoice::FixedGTSP;
    if (model == "utsp") return ModelChoice::FixedUTSP;
    throw py::value_error("unknown model '" + model + "' (triangular, tsp, gtsp or utsp)");
  }
  if (bounds == "estimate") {
    if (model == "triangular") return ModelChoice::BoundsTriangular;
    if (model == "tsp") return ModelChoice::BoundsTSP;
    throw py::value_error("with bounds='estimate' the model is triangular or tsp, not '" + model + "'");
  }
  throw py::value_error("unknown bounds '" + bounds + "' (fixed or estimate)");
}

namespace {

// A starting value as the text the window's edit would hold. A str passes as
// typed; an int as its decimal digits; any other number as the shortest text
// that reads back as the same double (Python's repr), so that a=0.1 means
// what "0.1" typed into the window or given to ostrevy-fit means.
std::string StartText(const py::handle& value, const char* name) {
  if (py::isinstance<py::str>(value)) return value.cast<std::string>();
  if (py::isinstance<py::bool_>(value)) {
    throw py::type_error(std::string("parameter ") + name + " must be a number or a str, not bool");
  }
  if (py::isinstance<py::int_>(value)) return py::str(value).cast<std::string>();
  double number = 0;
  try {
    number = py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
  } catch (const py::error_already_set&) {
    throw py::type_error(std::string("parameter ") + name + " must be a number or a str");
  }
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, number).ptr;
  return std::string(buf, end);
}

}  // namespace

FitStart StartOf(const py::handle& a, const py::handle& b, const py::handle& m, const py::handle& n) {
  FitStart start;
  start.A = StartText(a, "a");
  start.B = StartText(b, "b");
  start.M = StartText(m, "m");
  start.N = StartText(n, "n");
  return start;
}

// One sample's values, converted while the GIL is held.
std::vector<extended> SampleValues(const py::handle& x) {
  const auto array = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(x);
  if (!array) {
    PyErr_Clear();
    throw py::type_error("a sample is a sequence of numbers");
  }
  if (array.ndim() != 1) throw py::value_error("a sample is one-dimensional");
  const double* data = array.data();
  return std::vector<extended>(data, data + array.size());
}

const char* ModelName(FitModel model) {
  switch (model) {
    case FitModel::Triangular: return "triangular";
    case FitModel::TSP: return "tsp";
    case FitModel::GTSP: return "gtsp";
    case FitModel::UTSP: return "utsp";
  }
  return "";
}

// The short name of a result field, as in ostrevy-fit's tables; the TSP's
// single power is n.
const char* FieldName(int field, ModelChoice choice) {
  static constexpr const char* kNames[kResultFieldCount] = {"a", "m", "b", "n1", "n3", "alpha", "loglik", "likelihood"};
  const bool onePower = choice == ModelChoice::FixedTSP || choice == ModelChoice::BoundsTSP ||
                        choice == ModelChoice::FixedTriangular || choice == ModelChoice::BoundsTriangular;
  return field == kFieldN1 && onePower ? "n" : kNames[field];
}

const char* StatusName(FitStatus status) {
  switch (status) {
    case FitStatus::Done: return "ok";
    case FitStatus::Refused: return "refused";
    case FitStatus::Fault: return "fault";
  }
  return "";
}

py::object Number(const std::optional<extended>& value) {
  return value ? py::object(py::float_(static_cast<double>(*value))) : py::object(py::none());
}

// A value as Python's repr of the nearest double shows it.
std::string Text(extended value) { return py::repr(py::float_(static_cast<double>(value))).cast<std::string>(); }

std::string Repr(const FittedDistribution& fit) {
  return std::string("model='") + ModelName(fit.Model) + "', a=" + Text(fit.A) + ", m=" + Text(fit.M) +
         ", b=" + Text(fit.B) + ", n1=" + Text(fit.N1) + ", n3=" + Text(fit.N3) + ", alpha=" + Text(fit.Alpha);
}

}  // namespace ostrevy::python
