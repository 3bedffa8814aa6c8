// compare and intervals: the six model choices side by side, and bootstrap
// intervals of one choice's estimates.

#include <algorithm>
#include <cstdint>

#include "analysis/Bootstrap.h"
#include "analysis/Comparison.h"
#include "analysis/Notices.h"
#include "analysis/Replicates.h"
#include "engine/Faults.h"
#include "python/Interrupt.h"
#include "python/Module.h"
#include "sample/SampleStore.h"

namespace ostrevy::python {

namespace {

// Runs in three stages: the arguments are checked and converted, the fitting runs inside
// RunInterruptibly, and the rows become Python dicts afterwards. The callback hands its outcome
// back through two optionals, and only one of them is filled: failure when Load rejects the
// sample, comparison otherwise.
py::list Compare(const py::object& x, const py::handle& a, const py::handle& b, const py::handle& m,
                 const py::handle& n, int bootstrap, std::uint64_t seed, std::optional<int> jobs) {
  if (bootstrap < 0 || bootstrap > kMaxComparisonReplicates) {
    throw py::value_error("bootstrap is a number of replicates from 0 (none) to " +
                          std::to_string(kMaxComparisonReplicates) + ", as ostrevy-fit takes it");
  }
  // None arrives as an empty optional and passes; an explicit 0 is refused, so the 0 handed to
  // Threads below can only mean that the caller gave no number.
  if (jobs && *jobs < 1) throw py::value_error("jobs must be at least 1");
  const StartRequest request = StartOf(a, b, m, n);
  const std::vector<extended> values = SampleValues(x);
  std::optional<Comparison> comparison;
  std::optional<Failure> failure;
  RunInterruptibly([&] {
    FitWorkspace& workspace = ThreadWorkspace();
    failure = Load(workspace, values);
    if (!failure) {
      // The start is derived from workspace.Store, so Load must have succeeded first. The same
      // workspace then serves the model fits.
      comparison = CompareModels(StartFor(request, workspace.Store), workspace);
      if (bootstrap > 0) {
        // This request hides the outer StartRequest of the same name, which has already been used
        // by this point. Code added inside this block that needs the starting values can't reach
        // them by that name.
        BootstrapRequest request;
        request.Replicates = bootstrap;
        request.Seed = seed;
        request.Threads = jobs.value_or(0);
        AddBootstrapPValues(*comparison, request);
      }
    }
  });
  // Raise must leave by throwing: when failure is set, comparison is still empty and the loop
  // below would dereference it.
  if (failure) Raise(*failure);

  // The keys and values of ostrevy-fit's --compare --json, from the same
  // column list; the bootstrap's counts are None where a row has none.
  py::list rows;
  for (const ComparisonRow& row : comparison->Rows) {
    py::dict d;
    d["model"] = ModelChoiceName(row.Choice);
    d["k"] = row.K;
    for (const ComparisonColumn& column : ComparisonValueColumns()) d[column.Name] = Number(column.Value(row));
    // The test is on the argument, not on the row, so all rows of one call carry the same keys.
    // With bootstrap=0 the p-value and count keys are absent; with bootstrap=500 a row without
    // p-values still has them, its counts being None.
    if (bootstrap > 0) {
      for (const ComparisonColumn& column : ComparisonPValueColumns()) d[column.Name] = Number(column.Value(row));
      const auto& p = row.PValues;
      d["replicates"] = p ? py::object(py::int_(p->Replicates)) : py::object(py::none());
      d["failed"] = p ? py::object(py::int_(p->Failed)) : py::object(py::none());
    }
    d["status"] = row.StatusName();
    d["message"] = row.Message();
    rows.append(d);
  }
  return rows;
}

// Follows the same stages as Compare, but for one model choice, and takes its start from a sorted
// copy of the sample before the interruptible part begins. Failures come from two places: an
// exception caught in the callback, and a result whose status says that the sample itself could
// not be fitted.
py::dict Intervals(const py::object& x, const std::string& model, const std::string& bounds, const py::handle& a,
                   const py::handle& b, const py::handle& m, const py::handle& n, int replicates, double level,
                   const std::string& kind, std::uint64_t seed, std::optional<int> jobs) {
  const ModelChoice choice = ChoiceOf(model, bounds);
  const StartRequest request = StartOf(a, b, m, n);
  if (kind != "parametric" && kind != "nonparametric") {
    throw py::value_error("kind is 'parametric' or 'nonparametric', not '" + kind + "'");
  }
  if (replicates < 1 || replicates > kMaxIntervalReplicates) {
    throw py::value_error("replicates is a number from 1 to " + std::to_string(kMaxIntervalReplicates) +
                          ", as ostrevy-fit takes it");
  }
  // Written as a negated conjunction so that NaN is refused too, since both comparisons are false
  // for it. For example 0.95 passes, while 0, 1 and 95 do not.
  if (!(level > 0 && level < 1)) throw py::value_error("level must lie strictly between 0 and 1");
  if (jobs && *jobs < 1) throw py::value_error("jobs must be at least 1");
  const std::vector<extended> values = SampleValues(x);
  // Sorting is done on a copy: StartFor gets the ascending values, while RunBootstrap below still
  // receives the sample in the caller's order.
  std::vector<extended> ascending = values;
  std::sort(ascending.begin(), ascending.end());
  const FitStart start = StartFor(request, ascending);
  BootstrapOptions options;
  options.Replicates = replicates;
  options.Level = level;
  // The check above leaves just two spellings, so anything other than "parametric" is
  // "nonparametric" here. A new kind has to be added in both places.
  options.Kind = kind == "parametric" ? BootstrapKind::Parametric : BootstrapKind::Nonparametric;
  options.Seed = seed;
  ReplicateControl control;
  control.Threads = jobs.value_or(0);
  BootstrapResult result;
  std::optional<Failure> failure;
  RunInterruptibly([&] {
    try {
      result = RunBootstrap(choice, start, values, options, control);
    } catch (const DataFileError& error) {
      failure = Failure{PyExc_ValueError, error.what()};
    }
  });
  // Tested before result.Status, because after a caught exception result still holds its initial
  // state and says nothing about the sample.
  if (failure) Raise(*failure);
  // With no fit of the original sample there is nothing to report intervals for, so the call
  // raises instead of returning a partial dict. A Fault status selects FaultType and every other
  // status RefusedType, with the fit's own message.
  if (result.Status == BootstrapStatus::NoFit) {
    Raise(Failure{result.Original.Status == FitStatus::Fault ? FaultType : RefusedType, result.Original.Message()});
  }

  py::list parameters;
  for (const ParameterInterval& p : result.Parameters) {
    // An interval that could not be formed becomes None rather than a pair of placeholder numbers.
    // Both arms are wrapped in py::object because the conditional needs one common type. The ends
    // are narrowed from extended to double.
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
    // Why the intervals may mislead (many replicates refused or faulted, the
    // estimate outside them), or None.
    d["note"] = p.Notes.empty() ? py::object(py::none()) : py::object(py::str(p.Note()));
    parameters.append(d);
  }
  py::dict d;
  // This is the fit to the caller's own sample, not to a replicate.
  d["fit"] = py::cast(MakeResult(choice, result.Original));
  d["kind"] = kind;
  d["level"] = level;
  // The number asked for; the counts that follow come from the result and tell what became of the
  // replicates.
  d["replicates"] = replicates;
  d["done"] = result.Done;
  d["not_converged"] = result.NotConverged;
  d["refused"] = result.Refused;
  d["faulted"] = result.Faulted;
  d["first_refusal"] = result.FirstRefusal;
  d["first_fault"] = result.FirstFault;
  d["seed"] = seed;
  d["jackknife_fits"] = result.JackknifeFits;
  d["jackknife_failed"] = result.JackknifeFailed;
  // An empty text means there is nothing to warn about and is passed on as None, so Python callers
  // can test for None here and in bounds_note.
  const std::string warning = FailedReplicatesWarning(result);
  d["warning"] = warning.empty() ? py::object(py::none()) : py::object(py::str(warning));
  const std::string approximate = SupportBoundIntervalNote(choice);
  d["bounds_note"] = approximate.empty() ? py::object(py::none()) : py::object(py::str(approximate));
  d["parameters"] = parameters;
  return d;
}

}  // namespace

// pybind11 pairs the py::arg entries with the C++ parameters by position, so their order must
// follow the signatures of Compare and Intervals. Swapping two entries of like type would still
// compile and silently exchange the arguments.
void RegisterAnalyses(py::module_& mod) {
  mod.def("compare", &Compare, py::arg("x"), py::arg("a") = py::none(), py::arg("b") = py::none(),
          py::arg("m") = py::none(), py::arg("n") = py::none(), py::arg("bootstrap") = 0, py::arg("seed") = 0, py::arg("jobs") = py::none(),
          "Fits all six model choices to the sample from one starting solution and returns\n"
          "one dict per choice, ranked by AIC (refused and faulted choices last, with their\n"
          "status and message), keyed as ostrevy-fit --compare --json: model (the choice's\n"
          "name, e.g. tsp-bounds), k, the estimates, loglik, best_loglik, AIC, AICc, BIC and\n"
          "the KS, CvM and AD statistics; with bootstrap=B, parametric-bootstrap p-values\n"
          "p_KS, p_CvM, p_AD from B replicates per choice drawn from `seed` (the same\n"
          "whatever `jobs`).\n"
          "pandas.DataFrame(ostrevy.compare(x)) gives the table.");
  // The defaults live only here, as the C++ function has none. A negative seed does not convert to
  // the unsigned parameter, so pybind11 raises TypeError before the body runs.
  mod.def("intervals", &Intervals, py::arg("x"), py::arg("model") = "tsp", py::arg("bounds") = "fixed",
          py::arg("a") = py::none(), py::arg("b") = py::none(), py::arg("m") = py::none(), py::arg("n") = py::none(),
          py::arg("replicates") = 1000,
          py::arg("level") = 0.95, py::arg("kind") = "parametric", py::arg("seed") = 0, py::arg("jobs") = py::none(),
          "Bootstrap intervals of the quantities one model choice estimates: the sample's\n"
          "fit ('fit'), then per parameter (and loglik) the estimate, the standard error\n"
          "and the percentile and BCa intervals at `level` (None where they cannot be\n"
          "formed) and a note saying why they may mislead (or None), with the counts of\n"
          "replicates done, refused and faulted; 'warning' says when more than 5 % were\n"
          "refused or faulted, 'bounds_note' that intervals of estimated bounds are\n"
          "approximate (None otherwise). kind is\n"
          "parametric or nonparametric; the result depends on `seed`, not on `jobs`.\n"
          "Raises Refused or ArithmeticFault when the sample itself cannot be fitted.");
}

}  // namespace ostrevy::python
