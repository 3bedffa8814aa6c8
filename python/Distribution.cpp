// The fitted distribution's methods as Python sees them.

#include <pybind11/numpy.h>

#include <cmath>
#include <limits>

#include "analysis/Quantile.h"
#include "python/Module.h"

namespace ostrevy::python {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double Pdf(Distribution& d, double x) { return std::isnan(x) ? kNaN : static_cast<double>(Density(d.Fit, x)); }
double CdfAt(Distribution& d, double x) { return std::isnan(x) ? kNaN : static_cast<double>(Cdf(d.Fit, x)); }
// (A non-const reference: numpy's vectorize passes its scalar arguments by address.)
// Probabilities outside [0, 1] have no quantile.
double Ppf(Distribution& d, double p) { return p >= 0 && p <= 1 ? static_cast<double>(Quantile(d.Fit, p)) : kNaN; }

py::object Rvs(const Distribution& dist, const py::object& size, const py::object& randomState) {
  const py::object rng = py::module_::import("numpy.random").attr("default_rng")(randomState);
  const py::object uniforms = rng.attr("random")(size);
  return py::cast(dist).attr("ppf")(uniforms);
}

}  // namespace

void RegisterDistribution(py::module_& mod) {
  py::class_<Distribution>(mod, "Distribution", "A fitted distribution on the data's scale.")
      .def_property_readonly("model", [](const Distribution& d) { return ModelName(d.Fit.Model); })
      .def_property_readonly("a", [](const Distribution& d) { return static_cast<double>(d.Fit.A); })
      .def_property_readonly("m", [](const Distribution& d) { return static_cast<double>(d.Fit.M); })
      .def_property_readonly("b", [](const Distribution& d) { return static_cast<double>(d.Fit.B); })
      .def_property_readonly("n1", [](const Distribution& d) { return static_cast<double>(d.Fit.N1); })
      .def_property_readonly("n3", [](const Distribution& d) { return static_cast<double>(d.Fit.N3); })
      .def_property_readonly("alpha", [](const Distribution& d) { return static_cast<double>(d.Fit.Alpha); })
      .def("pdf", py::vectorize(&Pdf), py::arg("x"),
           "The density at x (0 outside [a, b], inf where a power below 1 makes it unbounded).")
      .def("cdf", py::vectorize(&CdfAt), py::arg("x"), "The distribution function at x.")
      .def("ppf", py::vectorize(&Ppf), py::arg("q"), "The quantile: the x with cdf(x) = q; nan for q outside [0, 1].")
      .def("rvs", &Rvs, py::arg("size") = py::none(), py::arg("random_state") = py::none(),
           "Random values by inversion of numpy uniforms; random_state is a seed or a\n"
           "numpy Generator, as numpy.random.default_rng takes it.")
      .def("__repr__", [](const Distribution& d) { return "Distribution(" + Repr(d.Fit) + ")"; });
}

}  // namespace ostrevy::python
