// The fitted distribution as Python sees it, with the methods of a frozen
// scipy.stats distribution: the density, both tails and their logarithms,
// both quantile functions, random values, moments and entropy. Every
// function of a value takes numbers or numpy arrays (broadcast as numpy
// does) and computes in the program's 80-bit precision. The upper tail and
// its inverse are formed from the tail itself, never as 1 - F, so small
// upper tails keep their digits.

#include <pybind11/numpy.h>

#include <cmath>
#include <limits>

#include "analysis/GoodnessOfFit.h"
#include "analysis/Quantile.h"
#include "analysis/Summary.h"
#include "python/Module.h"

namespace ostrevy::python {

namespace {

// Each evaluation takes a double, works on the 80-bit fit and rounds only its result back to a
// double; RegisterDistribution wraps these functions with py::vectorize and binds the rest of the
// class. Arguments outside a pointwise function's domain give nan, so one bad element does not
// spoil an array, while bad parameters, orders and moment letters raise. Python code builds a
// distribution through Make, which checks the parameters, or by unpickling, which goes through
// DistributionFromState. Pickling and hashing share the tuple made by DistributionState, and
// SameFit compares the same seven fields.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The functions numpy's vectorize calls per element. (The distribution by
// non-const reference: vectorize passes its scalar arguments by address.)
double Pdf(Distribution& d, double x) { return std::isnan(x) ? kNaN : static_cast<double>(Density(d.Fit, x)); }
// The logarithm is taken before rounding to double, so a density too small for a double keeps a
// finite logarithm. Where the density is 0, log gives -inf.
double LogPdf(Distribution& d, double x) {
  return std::isnan(x) ? kNaN : static_cast<double>(std::log(Density(d.Fit, x)));
}
// A nan is answered before the call, so Cdf never has to order one; plus and minus infinity do
// reach it.
double CdfAt(Distribution& d, double x) { return std::isnan(x) ? kNaN : static_cast<double>(Cdf(d.Fit, x)); }
// The logarithms from the 80-bit tails, whose range reaches far below a
// double's: a tail that underflows a double still has its logarithm.
double LogCdf(Distribution& d, double x) {
  // A tail of 1e-400, for example, would round to 0 as a double and its logarithm would be -inf.
  // Taken here, the logarithm is about -921.03, which a double holds without trouble.
  return std::isnan(x) ? kNaN : static_cast<double>(std::log(Cdf(d.Fit, x)));
}
// For an upper tail of 1e-20 even the 80-bit F rounds to 1, and 1 - F would be 0. That is why
// UpperTail is called rather than Cdf.
double Sf(Distribution& d, double x) { return std::isnan(x) ? kNaN : static_cast<double>(UpperTail(d.Fit, x)); }
double LogSf(Distribution& d, double x) {
  return std::isnan(x) ? kNaN : static_cast<double>(std::log(UpperTail(d.Fit, x)));
}
// Probabilities outside [0, 1] (and nan) have no quantile.
double Ppf(Distribution& d, double p) { return p >= 0 && p <= 1 ? static_cast<double>(Quantile(d.Fit, p)) : kNaN; }
double Isf(Distribution& d, double q) {
  // Handing 1 - q to Quantile would lose a small q: with q = 1e-20 the argument would be exactly
  // 1. A nan q fails both comparisons and comes back as nan.
  return q >= 0 && q <= 1 ? static_cast<double>(UpperQuantile(d.Fit, q)) : kNaN;
}
// The ends of the central interval holding `confidence` of the mass.
double IntervalLow(Distribution& d, double confidence) {
  // Widening before the subtraction keeps the tail mass in 80 bits instead of rounding 1 -
  // confidence to a double. A confidence of 0.95 leaves 0.025 on each side; 1 asks for the
  // quantile at 0, and 0 asks for the quantile at 0.5.
  return confidence >= 0 && confidence <= 1 ? static_cast<double>(Quantile(d.Fit, (1 - extended(confidence)) / 2))
                                            : kNaN;
}
// Measures the same tail mass from the right, so both ends are computed with equal precision and
// the probability 1 - 0.025 is never formed.
double IntervalHigh(Distribution& d, double confidence) {
  return confidence >= 0 && confidence <= 1
             ? static_cast<double>(UpperQuantile(d.Fit, (1 - extended(confidence)) / 2))
             : kNaN;
}

// The uniforms of `random_state` as scipy takes it: None (fresh entropy), an
// int seed, a numpy Generator or a legacy RandomState.
py::object Uniforms(const py::object& size, const py::object& randomState) {
  const py::module_ random = py::module_::import("numpy.random");
  if (py::isinstance(randomState, random.attr("Generator")) ||
      py::isinstance(randomState, random.attr("RandomState"))) {
    // The caller's own generator is drawn from and advances, so two calls with the same object
    // give different values, whereas the same int seed gives the same values again.
    return randomState.attr("random")(size);
  }
  // bool is a subclass of int in Python, so without its exclusion True would be taken as the seed
  // 1. A numpy integer is not a Python int and needs its own test.
  if (randomState.is_none() ||
      (py::isinstance<py::int_>(randomState) && !py::isinstance<py::bool_>(randomState)) ||
      py::isinstance(randomState, py::module_::import("numpy").attr("integer"))) {
    // default_rng draws fresh entropy for None and seeds itself from an integer. A size of None
    // yields a single float, which Rvs relies on for its scalar result.
    return random.attr("default_rng")(randomState).attr("random")(size);
  }
  throw py::type_error("random_state is None, an int, a numpy.random.Generator or a numpy.random.RandomState, not " +
                       py::str(py::type::of(randomState).attr("__name__")).cast<std::string>());
}

// Works by inversion through the bound ppf, so vectorize handles the shapes: a size of (2, 3)
// gives a 2 by 3 array, and a single uniform gives one float. numpy's uniforms lie in [0, 1),
// inside the range that ppf accepts.
py::object Rvs(const Distribution& dist, const py::object& size, const py::object& randomState) {
  return py::cast(dist).attr("ppf")(Uniforms(size, randomState));
}

// E[(X - mean)^k] from the moments about M, which the closed forms give
// without cancellation: sum over j of C(k, j) E[(X - M)^j] (M - mean)^(k - j).
extended CentralMoment(const FittedDistribution& fit, int k) {
  const extended shift = fit.M - Mean(fit);
  extended sum = 0;
  extended binomial = 1;
  for (int j = 0; j <= k; ++j) {
    // When M equals the mean the shift is 0, and pow(0, 0) = 1 at j = k leaves just the k-th
    // moment about M.
    sum += binomial * MomentAboutM(fit, j) * std::pow(shift, k - j);
    // Steps from C(k, j) to C(k, j + 1), multiplying before dividing so that the quotient is a
    // whole number. For k = 4 the values used are 1, 4, 6, 4, 1.
    binomial = binomial * (k - j) / (j + 1);
  }
  return sum;
}

py::object Stats(const Distribution& d, const std::string& moments) {
  if (moments.empty() || moments.find_first_not_of("mvsk") != std::string::npos) {
    throw py::value_error("moments is a string of the letters m, v, s and k, not '" + moments + "'");
  }
  py::list out;
  // Walking the fixed string rather than the argument sets the order and drops repeats: "vm" gives
  // (mean, variance), and "mm" gives one float.
  for (const char c : std::string("mvsk")) {
    if (moments.find(c) == std::string::npos) continue;
    extended value = 0;
    switch (c) {
      case 'm': value = Mean(d.Fit); break;
      case 'v': value = Variance(d.Fit); break;
      case 's': value = Skewness(d.Fit); break;
      case 'k': {
        const extended variance = Variance(d.Fit);
        // The fourth central moment over the squared variance is the kurtosis; subtracting 3, the
        // value for a normal distribution, makes it the excess.
        value = CentralMoment(d.Fit, 4) / (variance * variance) - 3;
        break;
      }
    }
    out.append(static_cast<double>(value));
  }
  if (out.size() == 1) return out[0];
  return py::tuple(out);
}

double Moment(const Distribution& d, const py::object& order) {
  // Any integer (a Python int, a numpy integer), not a bool or a float.
  if (py::isinstance<py::bool_>(order) || !PyIndex_Check(order.ptr())) {
    throw py::type_error("order is a non-negative int");
  }
  // PyNumber_Index returns a new reference, so the handle steals it; borrowing would leak one
  // reference per call.
  const long k = py::reinterpret_steal<py::int_>(PyNumber_Index(order.ptr())).cast<long>();
  if (k < 0) throw py::value_error("order is a non-negative int, not " + std::to_string(k));
  // Beyond a few hundred the moments of any support but [-1, 1] leave the range anyway.
  if (k > 1000) throw py::value_error("order is at most 1000");
  // The limit of 1000 has been checked by now, so narrowing to int loses nothing.
  return static_cast<double>(RawMoment(d.Fit, static_cast<int>(k)));
}

// Serves the constructor and unpickling alike, so an unknown model name in a pickled state raises
// the same ValueError.
FitModel ModelOf(const std::string& name) {
  if (const auto family = FitModelFromName(name)) return *family;
  throw py::value_error("unknown model '" + name + "' (triangular, tsp, gtsp or utsp)");
}

// A distribution given by its parameters, checked as the estimators' results
// always satisfy: a < b, a <= m <= b, positive powers and alpha, and the
// model's own restrictions.
Distribution Make(const std::string& model, double a, double m, double b, double n1, std::optional<double> n3,
                  double alpha) {
  const FitModel kind = ModelOf(model);
  // An omitted n3 takes n1, so a tsp given only n1 = 3 meets the equal powers rule below. The
  // stored fit holds a number for both powers either way.
  const double right = n3.value_or(n1);
  const auto check = [](bool ok, const std::string& what) {
    if (!ok) throw py::value_error(what);
  };
  // Finiteness comes first because an infinite bound could pass the ordering tests that follow. n1
  // precedes n3, so a bad n1 that was copied into n3 is reported under its own name.
  for (const auto& [name, value] : {std::pair{"a", a}, {"m", m}, {"b", b}, {"n1", n1}, {"n3", right}, {"alpha", alpha}}) {
    check(std::isfinite(value), std::string(name) + " must be finite");
  }
  check(a < b, "a must be less than b");
  // m may sit on either bound, which leaves one side of the distribution without width.
  check(a <= m && m <= b, "m must lie in [a, b]");
  check(n1 > 0 && right > 0, "the powers n1 and n3 must be positive");
  check(alpha > 0, "alpha must be positive");
  // The comparison is exact. The default n1 = 2 and the n3 copied from it satisfy it, so a
  // triangular needs no powers spelled out.
  check(kind != FitModel::Triangular || (n1 == 2 && right == 2), "a triangular distribution has n1 = n3 = 2");
  check(kind != FitModel::TSP || n1 == right, "a tsp distribution has n1 = n3");
  check(kind == FitModel::UTSP || alpha == 1, "only a utsp distribution has alpha other than 1");
  return Distribution{FittedDistribution{kind, a, m, b, n1, right, alpha}};
}

}  // namespace

// An 80-bit value as the pair of doubles (high, low) whose sum it is exactly:
// 64 bits of mantissa fit in two doubles' 53 + 53.
py::tuple ExactPair(extended value) {
  // The double nearest to the value; what is left over is small enough to be a double itself. For
  // 1 + 2^-60 the pair is (1, 2^-60).
  const double high = static_cast<double>(value);
  // For an infinite value the difference would be inf - inf, a nan, and the sum in FromExactPair
  // would be nan too. A low part of 0 lets the infinity come back.
  const double low = std::isfinite(high) ? static_cast<double>(value - high) : 0.0;
  return py::make_tuple(high, low);
}

// Both parts are widened before they are added; a sum in double would round the low part away and
// undo the split.
extended FromExactPair(const py::handle& pair) {
  const auto t = py::reinterpret_borrow<py::tuple>(pair);
  return static_cast<extended>(t[0].cast<double>()) + static_cast<extended>(t[1].cast<double>());
}

// The order here must match the indices in DistributionFromState. The model goes in by name, so
// the tuple does not depend on the enum's numbering. Fits equal under SameFit give equal tuples,
// which the hash needs.
py::tuple DistributionState(const FittedDistribution& fit) {
  return py::make_tuple(FitModelName(fit.Model), ExactPair(fit.A), ExactPair(fit.M), ExactPair(fit.B),
                        ExactPair(fit.N1), ExactPair(fit.N3), ExactPair(fit.Alpha));
}

// Expects the model name followed by six pairs, and checks the count before indexing. The fields
// are filled directly rather than through Make, whose double parameters would drop the low parts.
FittedDistribution DistributionFromState(const py::tuple& state) {
  if (state.size() != 7) throw std::runtime_error("not the pickled state of an ostrevy.Distribution");
  return FittedDistribution{ModelOf(state[0].cast<std::string>()), FromExactPair(state[1]), FromExactPair(state[2]),
                            FromExactPair(state[3]),                 FromExactPair(state[4]), FromExactPair(state[5]),
                            FromExactPair(state[6])};
}

// Compares the 80-bit values without tolerance, so two fits whose repr looks the same can still
// differ in bits below a double's.
bool SameFit(const FittedDistribution& x, const FittedDistribution& y) {
  return x.Model == y.Model && x.A == y.A && x.M == y.M && x.B == y.B && x.N1 == y.N1 && x.N3 == y.N3 &&
         x.Alpha == y.Alpha;
}

void RegisterDistribution(py::module_& mod) {
  py::class_<Distribution>(mod, "Distribution",
                           "A member of the two-sided power family on the data's scale: a fit's `dist`, or one\n"
                           "given by its parameters. It behaves as a frozen scipy.stats distribution: pdf,\n"
                           "logpdf, cdf, logcdf, sf, logsf, ppf, isf take numbers or numpy arrays; rvs draws;\n"
                           "mean, var, std, median, moment, stats, entropy, interval and support describe it.\n"
                           "It pickles, and compares equal to a copy with the same model and parameters.")
      .def(py::init(&Make), py::arg("model"), py::arg("a"), py::arg("m"), py::arg("b"), py::arg("n1") = 2.0,
           py::arg("n3") = py::none(), py::arg("alpha") = 1.0,
           "Distribution(model, a, m, b, n1=2.0, n3=None, alpha=1.0): model is triangular, tsp,\n"
           "gtsp or utsp; [a, b] the support, m the mode or threshold, n1 and n3 the powers\n"
           "left and right of m (n3 defaults to n1), alpha the utsp's jump at m. Raises\n"
           "ValueError naming the parameter that does not fit the model.")
      .def_property_readonly("model", [](const Distribution& d) { return FitModelName(d.Fit.Model); },
                             "triangular, tsp, gtsp or utsp.")
      .def_property_readonly("a", [](const Distribution& d) { return static_cast<double>(d.Fit.A); },
                             "The lower bound of the support.")
      .def_property_readonly("m", [](const Distribution& d) { return static_cast<double>(d.Fit.M); },
                             "The mode or threshold.")
      .def_property_readonly("b", [](const Distribution& d) { return static_cast<double>(d.Fit.B); },
                             "The upper bound of the support.")
      .def_property_readonly("n1", [](const Distribution& d) { return static_cast<double>(d.Fit.N1); },
                             "The power left of m.")
      .def_property_readonly("n3", [](const Distribution& d) { return static_cast<double>(d.Fit.N3); },
                             "The power right of m.")
      .def_property_readonly("alpha", [](const Distribution& d) { return static_cast<double>(d.Fit.Alpha); },
                             "The density just left of m over the density just right of it.")
      .def("pdf", py::vectorize(&Pdf), py::arg("x"),
           "The density at x: 0 outside [a, b], inf where a power below 1 makes it unbounded.")
      .def("logpdf", py::vectorize(&LogPdf), py::arg("x"), "The logarithm of the density at x (-inf outside [a, b]).")
      .def("cdf", py::vectorize(&CdfAt), py::arg("x"), "The distribution function P(X <= x).")
      .def("logcdf", py::vectorize(&LogCdf), py::arg("x"),
           "The logarithm of P(X <= x), from the 80-bit value (finite where the double underflows).")
      .def("sf", py::vectorize(&Sf), py::arg("x"),
           "The survival function P(X > x), formed from the upper tail itself (not 1 - cdf),\n"
           "so a small tail keeps its digits.")
      .def("logsf", py::vectorize(&LogSf), py::arg("x"), "The logarithm of P(X > x), from the upper tail itself.")
      .def("ppf", py::vectorize(&Ppf), py::arg("q"),
           "The quantile: the x with cdf(x) = q; nan for q outside [0, 1].")
      .def("isf", py::vectorize(&Isf), py::arg("q"),
           "The inverse survival function: the x with sf(x) = q, from q itself (not 1 - q);\n"
           "nan for q outside [0, 1].")
      .def("rvs", &Rvs, py::arg("size") = py::none(), py::arg("random_state") = py::none(),
           "Random values by inversion of uniforms: one float when size is None, else an\n"
           "array of that shape. random_state is None (fresh entropy), an int seed, a\n"
           "numpy.random.Generator or a numpy.random.RandomState, as scipy takes it.")
      .def("mean", [](const Distribution& d) { return static_cast<double>(Mean(d.Fit)); }, "The mean, in closed form.")
      .def("var", [](const Distribution& d) { return static_cast<double>(Variance(d.Fit)); },
           "The variance, in closed form.")
      .def("std", [](const Distribution& d) { return static_cast<double>(StandardDeviation(d.Fit)); },
           "The standard deviation.")
      .def("median", [](const Distribution& d) { return static_cast<double>(Median(d.Fit)); }, "The median.")
      .def("moment", &Moment, py::arg("order"), "The non-central moment E[X**order] (order a non-negative int).")
      .def("stats", &Stats, py::arg("moments") = "mv",
           "Some of mean ('m'), variance ('v'), skewness ('s') and excess kurtosis ('k'),\n"
           "in that order: a tuple, or one float when one letter is asked.")
      .def("entropy", [](const Distribution& d) { return static_cast<double>(Entropy(d.Fit)); },
           "The differential entropy in nats, on the data's scale.")
      .def(
          "interval",
          [](Distribution& d, const py::object& confidence) {
            // A vectorized function returns one array, so each end gets its own pass over
            // confidence. An array of confidences therefore gives a pair of arrays, not an array
            // of pairs.
            return py::make_tuple(py::vectorize(&IntervalLow)(d, confidence),
                                  py::vectorize(&IntervalHigh)(d, confidence));
          },
          py::arg("confidence"),
          "The central interval holding `confidence` of the mass: (ppf((1 - c)/2), isf((1 - c)/2));\n"
          "nan for a confidence outside [0, 1].")
      .def("support", [](const Distribution& d) {
        return py::make_tuple(static_cast<double>(d.Fit.A), static_cast<double>(d.Fit.B));
      }, "The support (a, b).")
      .def("__eq__",
           [](const Distribution& x, const py::object& y) -> py::object {
             // NotImplemented lets Python try the other operand and then fall back to identity, so
             // comparing with an unrelated object such as 3 gives False instead of an error.
             if (!py::isinstance<Distribution>(y)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             return py::bool_(SameFit(x.Fit, y.cast<const Distribution&>().Fit));
           })
      .def("__hash__", [](const Distribution& d) { return py::hash(DistributionState(d.Fit)); })
      .def(py::pickle([](const Distribution& d) { return DistributionState(d.Fit); },
                      [](const py::tuple& state) { return Distribution{DistributionFromState(state)}; }))
      .def("__repr__", [](const Distribution& d) { return "Distribution(" + Repr(d.Fit) + ")"; });
}

}  // namespace ostrevy::python
