// The result of one fit as Python sees it.

#include "python/Module.h"

namespace ostrevy::python {

void RegisterResults(py::module_& mod) {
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
}

}  // namespace ostrevy::python
