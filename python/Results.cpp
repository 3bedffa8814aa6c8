// The result of one fit as Python sees it.

#include <algorithm>
#include <array>

#include "python/Module.h"

namespace ostrevy::python {

namespace {

// What a result pickles as: the choice by its names, the fit, the
// log-likelihood exactly, and the rest as they are.
py::tuple State(const FitResult& r) {
  // Sequences go in as tuples, not lists, because `__hash__` hashes this same state and Python
  // cannot hash a list.
  py::list texts;
  for (const std::string& text : r.Texts) texts.append(text);
  // Ten entries in the order FromState reads them by index, so the two functions must change
  // together. An offered fit nests as a state of its own, and None stands for no offer.
  return py::make_tuple(FitModelName(r.Fit.Model), SupportName(r.Choice),
                        DistributionState(r.Fit), ExactPair(r.LogLik), r.Iterations, r.Converged, py::tuple(py::cast(r.Messages)),
                        py::tuple(texts), r.Best ? py::object(State(*r.Best)) : py::object(py::none()),
                        py::tuple(py::cast(r.Notices)));
}

bool Same(const FitResult& x, const FitResult& y);

// Rebuilds a result from State's tuple, entry by entry. An entry of the wrong type makes its cast
// throw, so no half-filled result is returned.
FitResult FromState(const py::tuple& state) {
  if (state.size() != 10) throw std::runtime_error("not the pickled state of an ostrevy.FitResult");
  FitResult r;
  // The choice is not stored itself: it is found again from the model and bounds names, so
  // renaming either one breaks states pickled earlier.
  r.Choice = ChoiceOf(state[0].cast<std::string>(), state[1].cast<std::string>());
  r.Fit = DistributionFromState(state[2].cast<py::tuple>());
  // The log-likelihood comes back from two doubles, since one double could lose bits of the 80-bit
  // value and the copy would then compare unequal.
  r.LogLik = FromExactPair(state[3]);
  r.Iterations = state[4].cast<int>();
  r.Converged = state[5].cast<bool>();
  r.Messages = state[6].cast<std::vector<std::string>>();
  const auto texts = state[7].cast<std::vector<std::string>>();
  // Texts is an array of fixed size, so the count must match before the copy below, which would
  // otherwise write past its end or leave fields empty.
  if (texts.size() != r.Texts.size()) throw std::runtime_error("not the pickled state of an ostrevy.FitResult");
  std::copy(texts.begin(), texts.end(), r.Texts.begin());
  // Recurses into the offered fit. The recursion ends at the first result whose entry is None.
  if (!state[8].is_none()) r.Best = std::make_shared<FitResult>(FromState(state[8].cast<py::tuple>()));
  r.Notices = state[9].cast<std::vector<std::pair<std::string, std::string>>>();
  return r;
}

// Compares by value all that State stores, so a result equals its unpickled copy.
bool Same(const FitResult& x, const FitResult& y) {
  // Best is compared by what it points to, because an unpickled copy holds its own object at
  // another address. Two results without an offer match here, and one with an offer never equals
  // one without.
  return x.Choice == y.Choice && SameFit(x.Fit, y.Fit) && x.LogLik == y.LogLik && x.Iterations == y.Iterations &&
         x.Converged == y.Converged && x.Messages == y.Messages && x.Texts == y.Texts &&
         (x.Best ? y.Best && Same(*x.Best, *y.Best) : !y.Best) && x.Notices == y.Notices;
}

}  // namespace

// Everything is exposed read-only, which keeps a result's hash steady while it is a dict key. The
// numeric properties narrow the extended values to double; only pickling and comparison use the
// full precision.
void RegisterResults(py::module_& mod) {
  py::class_<FitResult>(mod, "FitResult",
                        "The estimates of one fit, on the data's scale, with the fitted distribution as\n"
                        "`dist`. It pickles (so processes and Dask workers return it) and compares equal\n"
                        "to its copy.")
      .def_property_readonly("model", [](const FitResult& r) { return FitModelName(r.Fit.Model); })
      .def_property_readonly("bounds",
                             [](const FitResult& r) { return SupportName(r.Choice); })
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
                               // A new dict for each access, so changes made to it in Python do
                               // not reach the result.
                               py::dict texts;
                               for (int i = 0; i < kResultFieldCount; ++i) texts[ResultLabel(i)] = r.Texts[i];
                               return texts;
                             },
                             "The eight result fields as the window shows them, keyed by their labels.")
      .def_property_readonly("dist", [](const FitResult& r) { return Distribution{r.Fit}; })
      .def_property_readonly(
          "best", [](const FitResult& r) { return r.Best ? py::cast(*r.Best) : py::object(py::none()); },
          "The fit offered beside this one, as a result of its own: a better fit, or the best\n"
          "regular fit where this estimate is degenerate (n < 1, no finite maximum); None\n"
          "when none is offered.")
      .def_readonly("notices", &FitResult::Notices,
                    "What is said beside the estimate, as (kind, text) pairs, the plain words on a\n"
                    "degenerate estimate first; kinds: n_below_one, no_finite_maximum, regular_fit,\n"
                    "better_fit, bracket_limited, search_fault, not_converged.")
      .def(
          "as_dict",
          [](const FitResult& r) {
            // The keys of ostrevy-fit's tables and JSON: the model choice's
            // name ("tsp-bounds"), then the fields' column names.
            const std::array<extended, kFieldLik> values = {r.Fit.A,  r.Fit.M,     r.Fit.B, r.Fit.N1,
                                                            r.Fit.N3, r.Fit.Alpha, r.LogLik};
            py::dict d;
            d["model"] = ModelChoiceName(r.Choice);
            // `values` is matched to the column names by index alone, so its order must stay that
            // of ResultColumnName.
            for (int i = 0; i < kFieldLik; ++i) d[ResultColumnName(i)] = static_cast<double>(values[i]);
            d["iterations"] = r.Iterations;
            d["converged"] = r.Converged;
            return d;
          },
          "The estimates as a plain dict (a row of a pandas DataFrame; picklable), keyed as\n"
          "ostrevy-fit's tables: model (the choice's name, \"tsp-bounds\" with the bounds\n"
          "estimated), a, m, b, n1, n3, alpha, loglik, iterations, converged.")
      .def("__eq__",
           [](const FitResult& x, const py::object& y) -> py::object {
             // NotImplemented lets Python try the other operand and then fall back to identity, so
             // comparing with an unrelated object gives False instead of an error. It is borrowed
             // because the object belongs to the interpreter and needs a reference of its own
             // here.
             if (!py::isinstance<FitResult>(y)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             // The cast to a reference compares the object Python holds without copying it.
             return py::bool_(Same(x, y.cast<const FitResult&>()));
           })
      .def("__hash__", [](const FitResult& r) { return py::hash(State(r)); })
      .def(py::pickle(&State, &FromState))
      .def("__repr__", [](const FitResult& r) {
        // Text gets the extended log-likelihood itself, not the double that `loglik` returns.
        return "FitResult(" + Repr(r.Fit) + ", loglik=" + Text(r.LogLik) + ")";
      });
}

}  // namespace ostrevy::python
