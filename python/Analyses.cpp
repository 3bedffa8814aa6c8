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

// The caps of ostrevy-fit's --bootstrap and --intervals.
constexpr int kMaxComparisonReplicates = 100000;
constexpr int kMaxIntervalReplicates = 1000000;

py::list Compare(const py::object& x, const py::handle& a, const py::handle& b, const py::handle& m,
                 const py::handle& n, int bootstrap, std::uint64_t seed, std::optional<int> jobs) {
  if (bootstrap < 0 || bootstrap > kMaxComparisonReplicates) {
    throw py::value_error("bootstrap is a number of replicates from 0 (none) to " +
                          std::to_string(kMaxComparisonReplicates) + ", as ostrevy-fit takes it");
  }
  if (jobs && *jobs < 1) throw py::value_error("jobs must be at least 1");
  const StartRequest request = StartOf(a, b, m, n);
  const std::vector<extended> values = SampleValues(x);
  std::optional<Comparison> comparison;
  std::optional<Failure> failure;
  RunInterruptibly([&] {
    FitWorkspace& workspace = ThreadWorkspace();
    failure = Load(workspace, values);
    if (!failure) {
      comparison = CompareModels(StartFor(request, workspace.Store), workspace);
      if (bootstrap > 0) {
        BootstrapRequest request;
        request.Replicates = bootstrap;
        request.Seed = seed;
        request.Threads = jobs.value_or(0);
        AddBootstrapPValues(*comparison, request);
      }
    }
  });
  if (failure) Raise(*failure);

  py::list rows;
  for (const ComparisonRow& row : comparison->Rows) {
    const std::string name = ModelChoiceName(row.Choice);
    // The estimates, criteria and statistics of the fit the row is ranked by.
    const bool done = row.Ranked();
    const FittedDistribution& fit = row.RankedFit();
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
    d["loglik"] = Number(row.Done() ? std::optional<extended>(row.Outcome.Results.LogLik) : std::nullopt);
    d["best_loglik"] = valueIf(row.RankedLogLik());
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
    d["status"] = row.StatusName();
    d["message"] = row.Message();
    rows.append(d);
  }
  return rows;
}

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
  if (!(level > 0 && level < 1)) throw py::value_error("level must lie strictly between 0 and 1");
  if (jobs && *jobs < 1) throw py::value_error("jobs must be at least 1");
  const std::vector<extended> values = SampleValues(x);
  std::vector<extended> ascending = values;
  std::sort(ascending.begin(), ascending.end());
  const FitStart start = StartFor(request, ascending);
  BootstrapOptions options;
  options.Replicates = replicates;
  options.Level = level;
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
    // Why the intervals may mislead (many replicates refused or faulted, the
    // estimate outside them), or None.
    d["note"] = p.Notes.empty() ? py::object(py::none()) : py::object(py::str(p.Note()));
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
  const std::string warning = FailedReplicatesWarning(result);
  d["warning"] = warning.empty() ? py::object(py::none()) : py::object(py::str(warning));
  const std::string approximate = SupportBoundIntervalNote(choice);
  d["bounds_note"] = approximate.empty() ? py::object(py::none()) : py::object(py::str(approximate));
  d["parameters"] = parameters;
  return d;
}

}  // namespace

void RegisterAnalyses(py::module_& mod) {
  mod.def("compare", &Compare, py::arg("x"), py::arg("a") = py::none(), py::arg("b") = py::none(),
          py::arg("m") = py::none(), py::arg("n") = py::none(), py::arg("bootstrap") = 0, py::arg("seed") = 0, py::arg("jobs") = py::none(),
          "Fits all six model choices to the sample from one starting solution and returns\n"
          "one dict per choice, ranked by AIC (refused and faulted choices last, with their\n"
          "status and message): the estimates, loglik, k, aic, aicc, bic and the KS, CvM\n"
          "and AD statistics; with bootstrap=B, parametric-bootstrap p-values p_ks, p_cvm,\n"
          "p_ad from B replicates per choice drawn from `seed` (the same whatever `jobs`).\n"
          "pandas.DataFrame(ostrevy.compare(x)) gives the table.");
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
