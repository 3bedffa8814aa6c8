// The ostrevy Python module: fits of the two-sided power family from numpy,
// pandas and Dask, through the same FitSample as the window and ostrevy-fit.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/Bootstrap.h"
#include "analysis/Comparison.h"
#include "analysis/FittedDistribution.h"
#include "analysis/Quantile.h"
#include "analysis/Replicates.h"
#include "command/FitSample.h"
#include "engine/Faults.h"
#include "sample/BetaCalcUnit.h"

namespace py = pybind11;
using namespace ostrevy;

namespace {

// The module's exception types, created once at import.
PyObject* RefusedType = nullptr;
PyObject* FaultType = nullptr;
PyObject* DataFileType = nullptr;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A fitted distribution as Python sees it.
struct Distribution {
  FittedDistribution Fit;

  double Pdf(double x) const { return std::isnan(x) ? kNaN : static_cast<double>(Density(Fit, x)); }
  double CdfAt(double x) const { return std::isnan(x) ? kNaN : static_cast<double>(Cdf(Fit, x)); }
  // Probabilities outside [0, 1] have no quantile.
  double Ppf(double p) const {
    return p >= 0 && p <= 1 ? static_cast<double>(Quantile(Fit, p)) : kNaN;
  }
};

const char* ModelName(FitModel model) {
  switch (model) {
    case FitModel::Triangular: return "triangular";
    case FitModel::TSP: return "tsp";
    case FitModel::GTSP: return "gtsp";
    case FitModel::UTSP: return "utsp";
  }
  return "";
}

// What one fit gives back.
struct FitResult {
  ModelChoice Choice = ModelChoice::FixedTriangular;
  FittedDistribution Fit;
  extended LogLik = 0;
  int Iterations = 0;
  bool Converged = true;
  std::vector<std::string> Messages;
  std::array<std::string, kResultFieldCount> Texts;
};

FitResult MakeResult(ModelChoice choice, const FitOutcome& outcome) {
  FitResult result;
  result.Choice = choice;
  result.Fit = outcome.Results.Fit;
  result.LogLik = outcome.Results.LogLik;
  result.Iterations = outcome.Results.Iterations;
  result.Converged = outcome.Results.Converged;
  result.Messages = outcome.Messages;
  result.Texts = outcome.Texts;
  return result;
}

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

// The engine of the calling thread, made at its first fit.
FitWorkspace& ThreadWorkspace() {
  thread_local const auto workspace = std::make_unique<FitWorkspace>();
  return *workspace;
}

// How a fit that gave no result ended, to be raised (or returned) in Python.
struct Failure {
  PyObject* Type = nullptr;
  std::string Message;
};

// One fit on a workspace, with the GIL released by the caller.
std::optional<Failure> FitOne(ModelChoice choice, const FitStart& start, FitWorkspace& workspace,
                              const std::vector<extended>* values, const std::string* path, FitResult& result) {
  try {
    if (path) {
      workspace.Store.ReadOrderedDataFile(*path);
    } else {
      LoadSample(workspace.Store, *values);
    }
  } catch (const DataFileError& error) {
    // A file that cannot be read is an OSError; values that no file could hold bad input.
    return Failure{path ? DataFileType : PyExc_ValueError, error.what()};
  }
  const FitOutcome outcome = FitSample(choice, start, workspace);
  switch (outcome.Status) {
    case FitStatus::Done:
      result = MakeResult(choice, outcome);
      return std::nullopt;
    case FitStatus::Refused:
      return Failure{RefusedType, outcome.Message()};
    case FitStatus::Fault:
      return Failure{FaultType, outcome.Message()};
  }
  return std::nullopt;
}

[[noreturn]] void Raise(const Failure& failure) {
  PyErr_SetString(failure.Type, failure.Message.c_str());
  throw py::error_already_set();
}

FitResult FitValuesOrFile(const std::vector<extended>* values, const std::string* path, const std::string& model,
                          const std::string& bounds, const py::handle& a, const py::handle& b, const py::handle& m,
                          const py::handle& n) {
  const ModelChoice choice = ChoiceOf(model, bounds);
  const FitStart start = StartOf(a, b, m, n);
  FitResult result;
  std::optional<Failure> failure;
  {
    const py::gil_scoped_release release;
    failure = FitOne(choice, start, ThreadWorkspace(), values, path, result);
  }
  if (failure) Raise(*failure);
  return result;
}

py::list FitMany(const py::iterable& samples, const std::string& model, const std::string& bounds,
                 const py::handle& a, const py::handle& b, const py::handle& m, const py::handle& n,
                 std::optional<int> jobs, const std::string& errors) {
  if (errors != "raise" && errors != "return") throw py::value_error("errors is 'raise' or 'return'");
  if (jobs && *jobs < 1) throw py::value_error("jobs must be at least 1");
  const ModelChoice choice = ChoiceOf(model, bounds);
  const FitStart start = StartOf(a, b, m, n);
  std::vector<std::vector<extended>> values;
  for (const py::handle sample : samples) values.push_back(SampleValues(sample));

  const int count = static_cast<int>(values.size());
  std::vector<FitResult> results(values.size());
  std::vector<std::optional<Failure>> failures(values.size());
  {
    const py::gil_scoped_release release;
    ReplicateControl control;
    control.Threads = jobs.value_or(0);
    RunReplicates(count, control, [&](int i, FitWorkspace& workspace, std::mt19937_64&) {
      failures[i] = FitOne(choice, start, workspace, &values[i], nullptr, results[i]);
    });
  }

  py::list out;
  for (int i = 0; i < count; ++i) {
    if (!failures[i]) {
      out.append(py::cast(std::move(results[i])));
      continue;
    }
    const std::string message = "sample " + std::to_string(i) + ": " + failures[i]->Message;
    py::object error = py::reinterpret_borrow<py::object>(failures[i]->Type)(message);
    error.attr("index") = i;
    if (errors == "raise") {
      PyErr_SetObject(failures[i]->Type, error.ptr());
      throw py::error_already_set();
    }
    out.append(error);
  }
  return out;
}

py::object Rvs(const Distribution& dist, const py::object& size, const py::object& randomState) {
  const py::object rng = py::module_::import("numpy.random").attr("default_rng")(randomState);
  const py::object uniforms = rng.attr("random")(size);
  return py::cast(dist).attr("ppf")(uniforms);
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

// Puts the caller's values into the thread's workspace; values no data file
// could hold are bad input.
std::optional<Failure> Load(FitWorkspace& workspace, const std::vector<extended>& values) {
  try {
    LoadSample(workspace.Store, values);
  } catch (const DataFileError& error) {
    return Failure{PyExc_ValueError, error.what()};
  }
  return std::nullopt;
}

py::list Compare(const py::object& x, const py::handle& a, const py::handle& b, const py::handle& m,
                 const py::handle& n, int bootstrap, std::uint64_t seed, std::optional<int> jobs) {
  if (bootstrap < 0) throw py::value_error("bootstrap is a number of replicates, 0 for none");
  if (jobs && *jobs < 1) throw py::value_error("jobs must be at least 1");
  const FitStart start = StartOf(a, b, m, n);
  const std::vector<extended> values = SampleValues(x);
  std::optional<Comparison> comparison;
  std::optional<Failure> failure;
  {
    const py::gil_scoped_release release;
    FitWorkspace& workspace = ThreadWorkspace();
    failure = Load(workspace, values);
    if (!failure) {
      comparison = CompareModels(start, workspace);
      if (bootstrap > 0) {
        BootstrapRequest request;
        request.Replicates = bootstrap;
        request.Seed = seed;
        request.Threads = jobs.value_or(0);
        AddBootstrapPValues(*comparison, request);
      }
    }
  }
  if (failure) Raise(*failure);

  py::list rows;
  for (const ComparisonRow& row : comparison->Rows) {
    const std::string name = ModelChoiceName(row.Choice);
    const bool done = row.Done();
    const FittedDistribution& fit = row.Outcome.Results.Fit;
    const auto valueIf = [done](extended v) { return Number(done ? std::optional<extended>(v) : std::nullopt); };
    py::dict d;
    d["model"] = name.substr(0, name.find('-'));
    d["bounds"] = BoundsEstimated(row.Choice) ? "estimate" : "fixed";
    d["k"] = row.K;
    d["a"] = valueIf(fit.A);
    d["m"] = valueIf(fit.M);
    d["b"] = valueIf(fit.B);
    d["n1"] = valueIf(fit.N1);
    d["n3"] = valueIf(fit.N3);
    d["alpha"] = valueIf(fit.Alpha);
    d["loglik"] = valueIf(row.Outcome.Results.LogLik);
    d["aic"] = valueIf(row.Criteria.AIC);
    d["aicc"] = Number(done ? row.Criteria.AICc : std::nullopt);
    d["bic"] = valueIf(row.Criteria.BIC);
    d["ks"] = valueIf(row.Statistics.KS);
    d["cvm"] = valueIf(row.Statistics.CvM);
    d["ad"] = valueIf(row.Statistics.AD);
    if (bootstrap > 0) {
      const auto& p = row.PValues;
      d["p_ks"] = Number(p ? std::optional<extended>(p->KS) : std::nullopt);
      d["p_cvm"] = Number(p ? std::optional<extended>(p->CvM) : std::nullopt);
      d["p_ad"] = Number(p ? std::optional<extended>(p->AD) : std::nullopt);
      d["replicates"] = p ? py::object(py::int_(p->Replicates)) : py::object(py::none());
      d["failed"] = p ? py::object(py::int_(p->Failed)) : py::object(py::none());
    }
    d["status"] = StatusName(row.Outcome.Status);
    d["message"] = row.Outcome.Message();
    rows.append(d);
  }
  return rows;
}

py::dict Intervals(const py::object& x, const std::string& model, const std::string& bounds, const py::handle& a,
                   const py::handle& b, const py::handle& m, const py::handle& n, int replicates, double level,
                   const std::string& kind, std::uint64_t seed, std::optional<int> jobs) {
  const ModelChoice choice = ChoiceOf(model, bounds);
  const FitStart start = StartOf(a, b, m, n);
  if (kind != "parametric" && kind != "nonparametric") {
    throw py::value_error("kind is 'parametric' or 'nonparametric', not '" + kind + "'");
  }
  if (replicates < 1) throw py::value_error("replicates must be at least 1");
  if (!(level > 0 && level < 1)) throw py::value_error("level must lie strictly between 0 and 1");
  if (jobs && *jobs < 1) throw py::value_error("jobs must be at least 1");
  const std::vector<extended> values = SampleValues(x);
  BootstrapOptions options;
  options.Replicates = replicates;
  options.Level = level;
  options.Kind = kind == "parametric" ? BootstrapKind::Parametric : BootstrapKind::Nonparametric;
  options.Seed = seed;
  ReplicateControl control;
  control.Threads = jobs.value_or(0);
  BootstrapResult result;
  std::optional<Failure> failure;
  {
    const py::gil_scoped_release release;
    try {
      result = RunBootstrap(choice, start, values, options, control);
    } catch (const DataFileError& error) {
      failure = Failure{PyExc_ValueError, error.what()};
    }
  }
  if (failure) Raise(*failure);
  if (result.Status == BootstrapStatus::NoFit) {
    Raise(Failure{result.Original.Status == FitStatus::Fault ? FaultType : RefusedType, result.Original.Message()});
  }

  py::list parameters;
  for (const ParameterInterval& p : result.Parameters) {
    const auto pair = [](const std::optional<Interval>& i) {
      return i ? py::object(py::make_tuple(static_cast<double>(i->Low), static_cast<double>(i->High)))
               : py::object(py::none());
    };
    py::dict d;
    d["parameter"] = FieldName(p.Field, choice);
    d["estimate"] = static_cast<double>(p.Estimate);
    d["std_error"] = Number(p.StdError);
    d["percentile"] = pair(p.Percentile);
    d["bca"] = pair(p.BCa);
    parameters.append(d);
  }
  py::dict d;
  d["fit"] = py::cast(MakeResult(choice, result.Original));
  d["kind"] = kind;
  d["level"] = level;
  d["replicates"] = replicates;
  d["done"] = result.Done;
  d["not_converged"] = result.NotConverged;
  d["refused"] = result.Refused;
  d["faulted"] = result.Faulted;
  d["first_refusal"] = result.FirstRefusal;
  d["first_fault"] = result.FirstFault;
  d["jackknife_failed"] = result.JackknifeFailed;
  d["parameters"] = parameters;
  return d;
}

// A value as Python's repr of the nearest double shows it.
std::string Text(extended value) { return py::repr(py::float_(static_cast<double>(value))).cast<std::string>(); }

std::string Repr(const FittedDistribution& fit) {
  return std::string("model='") + ModelName(fit.Model) + "', a=" + Text(fit.A) + ", m=" + Text(fit.M) +
         ", b=" + Text(fit.B) + ", n1=" + Text(fit.N1) + ", n3=" + Text(fit.N3) + ", alpha=" + Text(fit.Alpha);
}

}  // namespace

PYBIND11_MODULE(ostrevy, mod) {
  mod.doc() =
      "Maximum-likelihood fits of the two-sided power family (triangular, TSP, GTSP, UTSP)\n"
      "with the bounds fixed or estimated, by the same estimators as the Ostrevy window.";

  RefusedType = PyErr_NewExceptionWithDoc("ostrevy.Refused",
                                          "The input was refused: a check of the starting solution, a parameter\n"
                                          "that is not a number, an empty sample or a sample the estimator refuses.",
                                          PyExc_ValueError, nullptr);
  FaultType = PyErr_NewExceptionWithDoc("ostrevy.ArithmeticFault",
                                        "An arithmetic fault of the estimation (division by zero, invalid\n"
                                        "operation, overflow); the fit has no result.",
                                        PyExc_ArithmeticError, nullptr);
  DataFileType = PyErr_NewExceptionWithDoc("ostrevy.DataFileError",
                                           "An ordered data file that could not be read.", PyExc_OSError, nullptr);
  mod.add_object("Refused", py::handle(RefusedType));
  mod.add_object("ArithmeticFault", py::handle(FaultType));
  mod.add_object("DataFileError", py::handle(DataFileType));

  py::list choices;
  for (const ModelChoice choice : kAllModelChoices) {
    const std::string name = ModelChoiceName(choice);
    const auto dash = name.find('-');
    choices.append(py::make_tuple(name.substr(0, dash), BoundsEstimated(choice) ? "estimate" : "fixed"));
  }
  mod.attr("CHOICES") = choices;

  py::class_<Distribution>(mod, "Distribution", "A fitted distribution on the data's scale.")
      .def_property_readonly("model", [](const Distribution& d) { return ModelName(d.Fit.Model); })
      .def_property_readonly("a", [](const Distribution& d) { return static_cast<double>(d.Fit.A); })
      .def_property_readonly("m", [](const Distribution& d) { return static_cast<double>(d.Fit.M); })
      .def_property_readonly("b", [](const Distribution& d) { return static_cast<double>(d.Fit.B); })
      .def_property_readonly("n1", [](const Distribution& d) { return static_cast<double>(d.Fit.N1); })
      .def_property_readonly("n3", [](const Distribution& d) { return static_cast<double>(d.Fit.N3); })
      .def_property_readonly("alpha", [](const Distribution& d) { return static_cast<double>(d.Fit.Alpha); })
      .def("pdf", py::vectorize(&Distribution::Pdf), py::arg("x"),
           "The density at x (0 outside [a, b], inf where a power below 1 makes it unbounded).")
      .def("cdf", py::vectorize(&Distribution::CdfAt), py::arg("x"), "The distribution function at x.")
      .def("ppf", py::vectorize(&Distribution::Ppf), py::arg("q"),
           "The quantile: the x with cdf(x) = q; nan for q outside [0, 1].")
      .def("rvs", &Rvs, py::arg("size") = py::none(), py::arg("random_state") = py::none(),
           "Random values by inversion of numpy uniforms; random_state is a seed or a\n"
           "numpy Generator, as numpy.random.default_rng takes it.")
      .def("__repr__", [](const Distribution& d) { return "Distribution(" + Repr(d.Fit) + ")"; });

  py::class_<FitResult>(mod, "FitResult", "The estimates of one fit, on the data's scale.")
      .def_property_readonly("model", [](const FitResult& r) { return ModelName(r.Fit.Model); })
      .def_property_readonly("bounds",
                             [](const FitResult& r) { return BoundsEstimated(r.Choice) ? "estimate" : "fixed"; })
      .def_property_readonly("a", [](const FitResult& r) { return static_cast<double>(r.Fit.A); })
      .def_property_readonly("m", [](const FitResult& r) { return static_cast<double>(r.Fit.M); })
      .def_property_readonly("b", [](const FitResult& r) { return static_cast<double>(r.Fit.B); })
      .def_property_readonly("n1", [](const FitResult& r) { return static_cast<double>(r.Fit.N1); })
      .def_property_readonly("n3", [](const FitResult& r) { return static_cast<double>(r.Fit.N3); })
      .def_property_readonly("alpha", [](const FitResult& r) { return static_cast<double>(r.Fit.Alpha); })
      .def_property_readonly("loglik", [](const FitResult& r) { return static_cast<double>(r.LogLik); })
      .def_readonly("iterations", &FitResult::Iterations)
      .def_readonly("converged", &FitResult::Converged)
      .def_readonly("messages", &FitResult::Messages)
      .def_property_readonly("texts",
                             [](const FitResult& r) {
                               py::dict texts;
                               for (int i = 0; i < kResultFieldCount; ++i) texts[ResultLabel(i)] = r.Texts[i];
                               return texts;
                             },
                             "The eight result fields as the window shows them, keyed by their labels.")
      .def_property_readonly("dist", [](const FitResult& r) { return Distribution{r.Fit}; })
      .def(
          "as_dict",
          [](const FitResult& r) {
            py::dict d;
            d["model"] = ModelName(r.Fit.Model);
            d["bounds"] = BoundsEstimated(r.Choice) ? "estimate" : "fixed";
            d["a"] = static_cast<double>(r.Fit.A);
            d["m"] = static_cast<double>(r.Fit.M);
            d["b"] = static_cast<double>(r.Fit.B);
            d["n1"] = static_cast<double>(r.Fit.N1);
            d["n3"] = static_cast<double>(r.Fit.N3);
            d["alpha"] = static_cast<double>(r.Fit.Alpha);
            d["loglik"] = static_cast<double>(r.LogLik);
            d["iterations"] = r.Iterations;
            d["converged"] = r.Converged;
            return d;
          },
          "The estimates as a plain dict (a row of a pandas DataFrame; picklable).")
      .def("__repr__", [](const FitResult& r) {
        return "FitResult(" + Repr(r.Fit) + ", loglik=" + Text(r.LogLik) + ")";
      });

  mod.def(
      "fit",
      [](const py::object& x, const std::string& model, const std::string& bounds, const py::object& a,
         const py::object& b, const py::object& m, const py::object& n) {
        const std::vector<extended> values = SampleValues(x);
        return FitValuesOrFile(&values, nullptr, model, bounds, a, b, m, n);
      },
      py::arg("x"), py::arg("model") = "tsp", py::arg("bounds") = "fixed", py::arg("a") = 0, py::arg("b") = 1,
      py::arg("m") = 0.5, py::arg("n") = 2,
      "Fits one sample (any sequence of numbers, in any order; at most 10000 values).\n"
      "model: triangular, tsp, gtsp or utsp; bounds: fixed (a and b are the support)\n"
      "or estimate (triangular and tsp only; a and b fix the scale). a, b, m, n are\n"
      "the starting solution as typed into the window: a str passes as typed, a number\n"
      "as its shortest round-trip text. Raises Refused, ArithmeticFault or ValueError.\n"
      "The GIL is released while the fit runs.");
  mod.def(
      "fit_file",
      [](const std::string& path, const std::string& model, const std::string& bounds, const py::object& a,
         const py::object& b, const py::object& m, const py::object& n) {
        return FitValuesOrFile(nullptr, &path, model, bounds, a, b, m, n);
      },
      py::arg("path"), py::arg("model") = "tsp", py::arg("bounds") = "fixed", py::arg("a") = 0, py::arg("b") = 1,
      py::arg("m") = 0.5, py::arg("n") = 2,
      "Reads an ordered data file exactly as the window reads it and fits it as fit()\n"
      "does. Raises DataFileError when the file cannot be read.");
  mod.def("fit_many", &FitMany, py::arg("samples"), py::arg("model") = "tsp", py::arg("bounds") = "fixed",
          py::arg("a") = 0, py::arg("b") = 1, py::arg("m") = 0.5, py::arg("n") = 2, py::arg("jobs") = py::none(),
          py::arg("errors") = "raise",
          "Fits every sample of an iterable (or every row of a 2-D array) with the same\n"
          "options, in parallel in C++ on `jobs` threads (default: one per core), and\n"
          "returns the results in order. errors='raise' raises the first failure in\n"
          "order (its message names the sample, its `index` attribute holds it);\n"
          "errors='return' puts the exception in the list in place of the result.");
  mod.def("compare", &Compare, py::arg("x"), py::arg("a") = 0, py::arg("b") = 1, py::arg("m") = 0.5,
          py::arg("n") = 2, py::arg("bootstrap") = 0, py::arg("seed") = 0, py::arg("jobs") = py::none(),
          "Fits all six model choices to the sample from one starting solution and returns\n"
          "one dict per choice, ranked by AIC (refused and faulted choices last, with their\n"
          "status and message): the estimates, loglik, k, aic, aicc, bic and the KS, CvM\n"
          "and AD statistics; with bootstrap=B, parametric-bootstrap p-values p_ks, p_cvm,\n"
          "p_ad from B replicates per choice drawn from `seed` (the same whatever `jobs`).\n"
          "pandas.DataFrame(ostrevy.compare(x)) gives the table.");
  mod.def("intervals", &Intervals, py::arg("x"), py::arg("model") = "tsp", py::arg("bounds") = "fixed",
          py::arg("a") = 0, py::arg("b") = 1, py::arg("m") = 0.5, py::arg("n") = 2, py::arg("replicates") = 1000,
          py::arg("level") = 0.95, py::arg("kind") = "parametric", py::arg("seed") = 0, py::arg("jobs") = py::none(),
          "Bootstrap intervals of the quantities one model choice estimates: the sample's\n"
          "fit ('fit'), then per parameter (and loglik) the estimate, the standard error\n"
          "and the percentile and BCa intervals at `level` (None where they cannot be\n"
          "formed), with the counts of replicates done, refused and faulted. kind is\n"
          "parametric or nonparametric; the result depends on `seed`, not on `jobs`.\n"
          "Raises Refused or ArithmeticFault when the sample itself cannot be fitted.");
}
