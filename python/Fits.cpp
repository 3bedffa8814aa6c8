// fit, fit_file and fit_many: one sample, one data file, many samples in
// parallel, each through the same FitSample as the window and ostrevy-fit.

#include <memory>

#include "analysis/Replicates.h"
#include "engine/Faults.h"
#include "python/Interrupt.h"
#include "python/Module.h"
#include "sample/DelimitedText.h"
#include "sample/SampleOrigin.h"
#include "sample/SampleStore.h"

namespace ostrevy::python {

// Turns Python samples or a file into fits and hands back results or Python exceptions. Inputs
// that are Python objects are converted while the GIL is held; the fitting runs inside
// RunInterruptibly, where FitOne reports expected failures as Failure values, and these become
// exceptions afterwards in Raise or FitMany. fit and fit_file meet in FitValuesOrFile on a
// workspace reused per thread, while fit_many spreads its samples through RunReplicates. Within
// FitOne the outcome is first copied into the result, and AddNotices then completes that same
// record.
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

// The notices are copied whether or not a fit is offered. Without an offer result.Best stays null,
// which FitOne tests to decide whether a fault carries the result. The offered fit gets its
// choice, estimate, likelihood and texts; its other fields keep their defaults.
void AddNotices(const FitNotices& notices, FitResult& result) {
  for (const Notice& notice : notices.Notices) result.Notices.emplace_back(NoticeKindName(notice.Kind), notice.Text);
  if (!notices.Best) return;
  auto best = std::make_shared<FitResult>();
  best->Choice = notices.Best->Choice;
  best->Fit = notices.Best->Fit;
  best->LogLik = notices.Best->LogLik;
  best->Texts = notices.Best->Texts;
  result.Best = std::move(best);
}

// A message as a Python str; bytes that are not UTF-8 (a token of a file in
// another encoding) become \xNN escapes rather than losing the message.
py::object MessageObject(const std::string& message) {
  // The decoder returns a new reference, hence the steal. A Latin-1 byte E9, for example, shows up
  // in the message as \xe9.
  py::object text = py::reinterpret_steal<py::object>(
      PyUnicode_DecodeUTF8(message.data(), static_cast<py::ssize_t>(message.size()), "backslashreplace"));
  if (!text) throw py::error_already_set();
  return text;
}

// Calls the exception type with the message, which is passed separately so that FitMany can put
// the sample's number in front. The attributes are set only when a result travels with the
// failure. It creates Python objects, so the GIL must be held.
py::object FailureObject(const Failure& failure, const std::string& message) {
  py::object error = py::reinterpret_borrow<py::object>(failure.Type)(MessageObject(message));
  if (failure.Beside) {
    error.attr("best") = failure.Beside->Best ? py::cast(*failure.Beside->Best) : py::none();
    error.attr("notices") = py::cast(failure.Beside->Notices);
  }
  return error;
}

// Built on a thread's first call and kept until that thread ends, so later fits reuse its storage.
// The next fit on the thread overwrites what it holds, so results must be copied out before then.
FitWorkspace& ThreadWorkspace() {
  thread_local const auto workspace = std::make_unique<FitWorkspace>();
  return *workspace;
}

// Needs the GIL and does not return. With a result beside the failure the exception object is
// built here, because it carries attributes; otherwise Python makes it from the type and message.
// error_already_set picks up the error just set, so nothing may come between the two steps.
void Raise(const Failure& failure) {
  if (failure.Beside) {
    const py::object error = FailureObject(failure, failure.Message);
    PyErr_SetObject(failure.Type, error.ptr());
  } else {
    PyErr_SetObject(failure.Type, MessageObject(failure.Message).ptr());
  }
  throw py::error_already_set();
}

// Fills the store without fitting. The values stay with the caller, unlike in FitOne, which
// empties its vector. Failure comes back as a value and success as nullopt.
std::optional<Failure> Load(FitWorkspace& workspace, const std::vector<extended>& values) {
  try {
    LoadSample(workspace.Store, values, kMaxLargeSampleSize);
  } catch (const DataFileError& error) {
    return Failure{PyExc_ValueError, error.what()};
  }
  return std::nullopt;
}

namespace {

// One fit on a workspace, with the GIL released by the caller.
// A file is read as "Read Ordered Data File" reads it unless `reading` asks
// for a column or sorting. Values are moved into the store (the vector is
// left empty).
std::optional<Failure> FitOne(ModelChoice choice, const StartRequest& request, FitWorkspace& workspace,
                              std::vector<extended>* values, const std::string* path, FitResult& result,
                              const SampleRequest& reading = SampleRequest{}) {
  try {
    // A non-null path decides the source. Without one, values must be non-null, since it is
    // dereferenced untested.
    if (path) {
      ReadSample(workspace.Store, *path, reading);
    } else {
      LoadSample(workspace.Store, *values, kMaxLargeSampleSize);
      // The store holds them now: the copy goes before the fit takes its
      // own storage (16 bytes a value).
      std::vector<extended>().swap(*values);
    }
  } catch (const DataFileError& error) {
    // A file that cannot be read is an OSError; values that no file could hold bad input.
    return Failure{path ? DataFileType : PyExc_ValueError, error.what()};
  }
  // Must follow the loading: starting values the caller left out are derived from the sample now
  // in the store.
  const FitStart start = StartFor(request, workspace.Store);
  const FitOutcome outcome = FitSample(choice, start, workspace);
  // The estimate's scratch storage goes before the analyses take their own.
  workspace.Engine.ReleaseLargeScratch();
  // A refusal returns before result is touched, so it carries neither a fit nor notices.
  if (outcome.Status == FitStatus::Refused) return Failure{RefusedType, outcome.Message()};
  // Beside the estimate, or beside its fault: the fit offered and the notices.
  result = MakeResult(choice, outcome);
  AddNotices(AnalyseFit(choice, start, outcome, workspace), result);
  if (outcome.Status == FitStatus::Fault) {
    Failure fault{FaultType, outcome.Message()};
    // The fault takes the result along only when a fit is offered; result is moved from and the
    // caller must not read it afterwards.
    if (result.Best) fault.Beside = std::move(result);
    return fault;
  }
  return std::nullopt;
}

FitResult FitValuesOrFile(std::vector<extended>* values, const std::string* path, const std::string& model,
                          const std::string& bounds, const py::handle& a, const py::handle& b, const py::handle& m,
                          const py::handle& n, const SampleRequest& reading = SampleRequest{}) {
  const ModelChoice choice = ChoiceOf(model, bounds);
  // Reads Python objects, so it has to happen before the GIL is released below.
  const StartRequest start = StartOf(a, b, m, n);
  FitResult result;
  std::optional<Failure> failure;
  // ThreadWorkspace is called inside the lambda, so the workspace belongs to whichever thread runs
  // the fit. The failure is only stored here, because raising it needs the GIL.
  RunInterruptibly([&] { failure = FitOne(choice, start, ThreadWorkspace(), values, path, result, reading); });
  if (failure) Raise(*failure);
  return result;
}

py::list FitMany(const py::iterable& samples, const std::string& model, const std::string& bounds,
                 const py::handle& a, const py::handle& b, const py::handle& m, const py::handle& n,
                 std::optional<int> jobs, const std::string& errors) {
  // Options are checked before the iterable is touched, so a bad one does not use up a generator.
  if (errors != "raise" && errors != "return") throw py::value_error("errors is 'raise' or 'return'");
  if (jobs && *jobs < 1) throw py::value_error("jobs must be at least 1");
  const ModelChoice choice = ChoiceOf(model, bounds);
  const StartRequest start = StartOf(a, b, m, n);
  std::vector<std::vector<extended>> values;
  for (const py::handle sample : samples) {
    // The size before the append is the zero-based index, so the third sample is named "sample 2:
    // ". Passing false postpones the finiteness check. A sample of the wrong type or shape still
    // raises here, even with errors='return'.
    values.push_back(SampleValues(sample, "sample " + std::to_string(values.size()) + ": ", false));
  }

  const int count = static_cast<int>(values.size());
  // Sized up front so that each job writes to its own slots and the vectors never grow while
  // threads run.
  std::vector<FitResult> results(values.size());
  std::vector<std::optional<Failure>> failures(values.size());
  // A sample with a value that is not finite fails alone, like one the fit refuses.
  std::vector<bool> finite(values.size(), true);
  // Runs before the GIL is released because NonFiniteMessage formats the value with Python's repr.
  // It also completes all writes to finite, whose packed bits could not be written by several
  // threads at once.
  for (int i = 0; i < count; ++i) {
    if (const auto message = NonFiniteMessage(values[i])) {
      failures[i] = Failure{PyExc_ValueError, *message};
      finite[i] = false;
    }
  }
  RunInterruptibly([&] {
    ReplicateControl control;
    control.Threads = jobs.value_or(0);
    RunReplicates(count, control, [&](int i, FitWorkspace& workspace, std::mt19937_64&) {
      // FitOne empties values[i] once the store holds it, so the copies disappear as the batch
      // proceeds.
      if (finite[i]) failures[i] = FitOne(choice, start, workspace, &values[i], nullptr, results[i]);
    });
  });

  py::list out;
  for (int i = 0; i < count; ++i) {
    if (!failures[i]) {
      out.append(py::cast(std::move(results[i])));
      continue;
    }
    const std::string message = "sample " + std::to_string(i) + ": " + failures[i]->Message;
    py::object error = FailureObject(*failures[i], message);
    error.attr("index") = i;
    // The scan goes by index after the whole batch has run, so if samples 2 and 5 fail, sample 2
    // is raised whichever failed first in time.
    if (errors == "raise") {
      PyErr_SetObject(failures[i]->Type, error.ptr());
      throw py::error_already_set();
    }
    out.append(error);
  }
  return out;
}

}  // namespace

void RegisterFits(py::module_& mod) {
  mod.def(
      "fit",
      [](const py::object& x, const std::string& model, const std::string& bounds, const py::object& a,
         const py::object& b, const py::object& m, const py::object& n) {
        std::vector<extended> values = SampleValues(x);
        return FitValuesOrFile(&values, nullptr, model, bounds, a, b, m, n);
      },
      py::arg("x"), py::arg("model") = "tsp", py::arg("bounds") = "fixed", py::arg("a") = py::none(),
      py::arg("b") = py::none(), py::arg("m") = py::none(), py::arg("n") = py::none(),
      "Fits one sample (any sequence of numbers, in any order, of any length).\n"
      "model: triangular, tsp, gtsp or utsp; bounds: fixed (a and b are the support)\n"
      "or estimate (triangular and tsp only; a and b fix the scale). a, b, m, n are\n"
      "the starting solution as typed into the window: a str passes as typed, a number\n"
      "as its shortest round-trip text, None (the default) takes the value from the\n"
      "data (bounds just outside the sample, m at its mode, n = 2). Raises Refused, ArithmeticFault or ValueError.\n"
      "The result's `best` is the fit offered beside it (a better fit, or the best\n"
      "regular fit where the estimate is degenerate) or None, and `notices` the plain\n"
      "words as (kind, text) pairs; an ArithmeticFault carries them too when a fit is\n"
      "offered beside the fault. The GIL is released while the fit runs.");
  mod.def(
      "fit_file",
      [](const std::string& path, const std::string& model, const std::string& bounds, const py::object& a,
         const py::object& b, const py::object& m, const py::object& n, const py::object& column, bool sort,
         const py::object& delimiter) {
        SampleRequest reading;
        reading.Sort = sort;
        if (!column.is_none()) {
          // bool passes as an int in Python, so True would otherwise be read as a column.
          if (py::isinstance<py::int_>(column) && !py::isinstance<py::bool_>(column)) {
            // A number becomes its digits, so 2 and "2" make the same request.
            reading.Column = py::str(column).cast<std::string>();
          } else if (py::isinstance<py::str>(column)) {
            reading.Column = column.cast<std::string>();
          } else {
            throw py::type_error("column is a number from 1 or a header's name");
          }
        }
        if (!delimiter.is_none()) {
          const auto d = DelimiterFromText(py::str(delimiter).cast<std::string>());
          if (!d) throw py::value_error("delimiter is ',', ';', '\\t' or ' '");
          // Without a column the file is not split into fields, so a delimiter alone is refused
          // instead of being ignored.
          if (!reading.Column) throw py::value_error("delimiter goes with column");
          reading.Delimiter = *d;
        }
        return FitValuesOrFile(nullptr, &path, model, bounds, a, b, m, n, reading);
      },
      py::arg("path"), py::arg("model") = "tsp", py::arg("bounds") = "fixed", py::arg("a") = py::none(),
      py::arg("b") = py::none(), py::arg("m") = py::none(), py::arg("n") = py::none(), py::arg("column") = py::none(),
      py::arg("sort") = false, py::arg("delimiter") = py::none(),
      "Reads an ordered data file exactly as the window reads it and fits it as fit()\n"
      "does. column (a number from 1 or a header's name) reads one column of comma,\n"
      "semicolon, tab or blank separated text instead (delimiter guessed unless\n"
      "given); sort=True sorts values that are not in ascending order. Raises\n"
      "DataFileError when the file cannot be read."); 
  mod.def("fit_many", &FitMany, py::arg("samples"), py::arg("model") = "tsp", py::arg("bounds") = "fixed",
          py::arg("a") = py::none(), py::arg("b") = py::none(), py::arg("m") = py::none(), py::arg("n") = py::none(),
          py::arg("jobs") = py::none(),
          py::arg("errors") = "raise",
          "Fits every sample of an iterable (or every row of a 2-D array) with the same\n"
          "options, in parallel in C++ on `jobs` threads (default: one per core), and\n"
          "returns the results in order. errors='raise' raises the first failure in\n"
          "order (its message names the sample, its `index` attribute holds it);\n"
          "errors='return' puts the exception in the list in place of the result.");
}

}  // namespace ostrevy::python
