// The module's inputs (model choice, starting solution, sample) and the
// names and numbers it shows.

#include <pybind11/numpy.h>

#include <charconv>
#include <cmath>

#include "analysis/StartValues.h"
#include "python/Module.h"
#include "sample/SampleStore.h"

namespace ostrevy::python {

// The model choice named by `model` and `bounds` ("fixed" or "estimate").
ModelChoice ChoiceOf(const std::string& model, const std::string& bounds) {
  const ParsedChoice parsed = ModelChoiceFromNames(model, bounds);
  switch (parsed.Error) {
    case ChoiceNameError::None: break;
    case ChoiceNameError::UnknownSupport:
      throw py::value_error("unknown bounds '" + bounds + "' (fixed or estimate)");
    case ChoiceNameError::UnknownModel:
      throw py::value_error("unknown model '" + model + "' (triangular, tsp, gtsp or utsp)");
    case ChoiceNameError::NotWithEstimatedBounds:
      throw py::value_error("with bounds='estimate' the model is triangular or tsp, not '" + model + "'");
  }
  return *parsed.Choice;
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

StartRequest StartOf(const py::handle& a, const py::handle& b, const py::handle& m, const py::handle& n) {
  const auto text = [](const py::handle& value, const char* name) {
    return value.is_none() ? std::nullopt : std::optional<std::string>(StartText(value, name));
  };
  StartRequest start;
  start.A = text(a, "a");
  start.B = text(b, "b");
  start.M = text(m, "m");
  start.N = text(n, "n");
  return start;
}

FitStart StartFor(const StartRequest& request, std::span<const extended> ascending) {
  FitStart start;  // the engine's defaults
  const bool complete = request.A && request.M && request.B && request.N;
  if (!complete) {
    if (const auto data = StartFromData(ascending)) start = data->Text;
  }
  if (request.A) start.A = *request.A;
  if (request.M) start.M = *request.M;
  if (request.B) start.B = *request.B;
  if (request.N) start.N = *request.N;
  return start;
}

FitStart StartFor(const StartRequest& request, const SampleStore& store) {
  return StartFor(request, store.Values());
}

// One sample's values, converted while the GIL is held. What is not a
// sequence of real numbers is refused by name: None, strings (even numeric
// ones, which numpy would convert silently), other objects; a value that is
// not finite by its index.
std::vector<extended> SampleValues(const py::handle& x, const std::string& context, bool checkFinite) {
  if (x.is_none()) throw py::type_error(context + "expected a sequence of numbers, not None");
  if (py::isinstance<py::str>(x) || py::isinstance<py::bytes>(x)) {
    throw py::type_error(context + "expected a sequence of numbers, not a string");
  }
  // Sizes are checked before anything is copied: a sample larger than any
  // the engine takes (ostrevy-fit --large's cap) is refused at once,
  // whatever it would have cost to convert.
  const auto tooMany = [&context](py::ssize_t size) {
    return py::value_error(context + "a sample holds more than " + std::to_string(kMaxLargeSampleSize) +
                           " values (" + std::to_string(size) + ")");
  };
  if (py::hasattr(x, "__len__")) {
    const py::ssize_t size = PyObject_Length(x.ptr());
    if (size < 0) PyErr_Clear();
    if (size > kMaxLargeSampleSize && !py::hasattr(x, "ndim")) throw tooMany(size);
  }
  const py::module_ numpy = py::module_::import("numpy");
  py::array raw;
  try {
    raw = numpy.attr("asarray")(x);
  } catch (const py::error_already_set&) {
    throw py::type_error(context + "expected a sequence of numbers");
  }
  if (raw.ndim() != 1) throw py::value_error(context + "a sample is one-dimensional");
  if (raw.size() > kMaxLargeSampleSize) throw tooMany(raw.size());
  const char kind = raw.dtype().kind();
  if (kind == 'O') {
    // Objects: each must be a real number and no string.
    for (py::ssize_t i = 0; i < raw.size(); ++i) {
      const py::object item = raw.attr("__getitem__")(i);
      if (item.is_none() || py::isinstance<py::str>(item) || py::isinstance<py::bytes>(item) ||
          !py::hasattr(item, "__float__") || py::isinstance(item, numpy.attr("complexfloating"))) {
        throw py::type_error(context + "expected a sequence of numbers; value " + std::to_string(i) + " is " +
                             py::repr(item).cast<std::string>());
      }
    }
  } else if (kind == 'U' || kind == 'S') {
    throw py::type_error(context + "expected a sequence of numbers; value 0 is the string " +
                         py::repr(raw.attr("__getitem__")(0)).cast<std::string>());
  } else if (kind != 'b' && kind != 'i' && kind != 'u' && kind != 'f') {
    throw py::type_error(context + "expected a sequence of numbers, not of " +
                         py::str(raw.dtype()).cast<std::string>() + " values");
  }
  const auto array = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(raw);
  if (!array) {
    PyErr_Clear();
    throw py::type_error(context + "expected a sequence of numbers");
  }
  const double* data = array.data();
  std::vector<extended> values(data, data + array.size());
  if (checkFinite) {
    if (const auto message = NonFiniteMessage(values)) throw py::value_error(context + *message);
  }
  return values;
}

std::optional<std::string> NonFiniteMessage(const std::vector<extended>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!std::isfinite(values[i])) {
      return "Invalid numeric input: value " + std::to_string(i) + " is " +
             py::repr(py::float_(static_cast<double>(values[i]))).cast<std::string>() +
             " (a sample's values are finite)";
    }
  }
  return std::nullopt;
}

// The short name of a result field, as in ostrevy-fit's tables; the TSP's
// single power is n.
const char* FieldName(int field, ModelChoice choice) {
  return field == kFieldN1 && !HasTwoPowers(choice) ? "n" : ResultColumnName(field);
}

py::object Number(const std::optional<extended>& value) {
  return value ? py::object(py::float_(static_cast<double>(*value))) : py::object(py::none());
}

// A value as Python's repr of the nearest double shows it.
std::string Text(extended value) { return py::repr(py::float_(static_cast<double>(value))).cast<std::string>(); }

std::string Repr(const FittedDistribution& fit) {
  return std::string("model='") + FitModelName(fit.Model) + "', a=" + Text(fit.A) + ", m=" + Text(fit.M) +
         ", b=" + Text(fit.B) + ", n1=" + Text(fit.N1) + ", n3=" + Text(fit.N3) + ", alpha=" + Text(fit.Alpha);
}

}  // namespace ostrevy::python
