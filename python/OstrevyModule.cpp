// The ostrevy Python module: fits of the two-sided power family from numpy,
// pandas and Dask, through the same FitSample as the window and ostrevy-fit.
// Its parts live beside this file: Distribution.cpp (the fitted
// distribution), Results.cpp (a fit's result), Fits.cpp (fit, fit_file,
// fit_many), Analyses.cpp (compare, intervals), Inputs.cpp (the checks and
// conversions of what Python passes in).

#include "python/Module.h"

namespace py = pybind11;
using namespace ostrevy;

namespace ostrevy::python {

PyObject* RefusedType = nullptr;
PyObject* FaultType = nullptr;
PyObject* DataFileType = nullptr;

}  // namespace ostrevy::python

PYBIND11_MODULE(ostrevy, mod) {
  using namespace ostrevy::python;
  mod.doc() =
      "Maximum-likelihood fits of the two-sided power family (triangular, TSP, GTSP, UTSP)\n"
      "with the bounds fixed or estimated, by the same estimators as the Ostrevy window.\n"
      "\n"
      "fit(x, ...) fits one sample and fit_file(path, ...) an ordered data file; both give a\n"
      "FitResult whose `dist` is the fitted Distribution, with the methods of a frozen\n"
      "scipy.stats distribution (pdf, cdf, sf, ppf, isf, rvs, mean, var, ...).\n"
      "fit_many(samples, ...) fits many samples in parallel; compare(x) fits the six model\n"
      "choices side by side; intervals(x, ...) gives bootstrap intervals. Results and\n"
      "distributions pickle, so processes and Dask workers return them.";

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
    choices.append(py::make_tuple(FitModelName(ModelFamily(choice)), SupportName(choice)));
  }
  mod.attr("CHOICES") = choices;
  mod.attr("__version__") = OSTREVY_VERSION;

  // The types first, so that the functions' signatures name them.
  RegisterDistribution(mod);
  RegisterResults(mod);
  RegisterFits(mod);
  RegisterAnalyses(mod);
}
