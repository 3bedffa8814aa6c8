"""The fitted distribution's scipy.stats manners: every method against the
closed-form density and tails and against numerical integration, the tails
formed directly, broadcasting, random_state, pickling, the stub and help()."""

import ast
import math
import pickle
import pydoc

import numpy as np
import pytest
from scipy import integrate

import ostrevy
from conftest import SOURCE_DIR, EXAMPLES

# Shapes that exercise every branch: both powers above 1, a power below 1
# (density unbounded at a bound), the utsp's jump at m, m on either bound.
DISTRIBUTIONS = {
    "triangular": ostrevy.Distribution("triangular", 2, 3, 7),
    "tsp": ostrevy.Distribution("tsp", 0, 0.9, 1, 1.4341276065486637),
    "tsp n<1": ostrevy.Distribution("tsp", -1, 0.2, 3, 0.6),
    "gtsp": ostrevy.Distribution("gtsp", 10, 12, 20, 3.5, 1.5),
    "utsp": ostrevy.Distribution("utsp", 0, 0.3, 1, 1.5, 3, 2.5),
    "utsp n3<1": ostrevy.Distribution("utsp", 0, 0.7, 2, 4, 0.7, 0.4),
    "m = a": ostrevy.Distribution("gtsp", 0, 0, 1, 2, 3),
    "m = b": ostrevy.Distribution("tsp", 0, 1, 1, 5),
}


def closed_form(d):
    """The density and both tails from the family's formulas on the unit scale:
    w*alpha*(z/m)^(n1-1) left of m, w*((1-z)/(1-m))^(n3-1) right of it."""
    width = d.b - d.a
    m = (d.m - d.a) / width
    w = d.n1 * d.n3 / (d.alpha * m * d.n3 + (1 - m) * d.n1)
    left, right = w * d.alpha * m / d.n1, w * (1 - m) / d.n3

    def pdf(x):
        z = (x - d.a) / width
        if z < 0 or z > 1:
            return 0.0
        if m > 0 and z <= m:
            return w * d.alpha * (z / m) ** (d.n1 - 1) / width
        return w * ((1 - z) / (1 - m)) ** (d.n3 - 1) / width

    def cdf(x):
        z = min(max((x - d.a) / width, 0), 1)
        return left * (z / m) ** d.n1 if m > 0 and z <= m else 1 - right * ((1 - z) / (1 - m)) ** d.n3

    def sf(x):
        z = min(max((x - d.a) / width, 0), 1)
        return 1 - left * (z / m) ** d.n1 if m > 0 and z <= m else right * ((1 - z) / (1 - m)) ** d.n3

    return pdf, cdf, sf


def quad(f, d, lo=None, hi=None):
    """The integral of f over [lo, hi] within the support, split at m."""
    lo, hi = d.a if lo is None else lo, d.b if hi is None else hi
    cuts = sorted({lo, hi, min(max(d.m, lo), hi)})
    return sum(integrate.quad(f, u, v, limit=200, epsabs=1e-13, epsrel=1e-11)[0] for u, v in zip(cuts, cuts[1:]))


@pytest.mark.parametrize("name", DISTRIBUTIONS)
def test_functions_of_a_value_against_the_closed_forms_and_integration(name):
    d = DISTRIBUTIONS[name]
    pdf, cdf, sf = closed_form(d)
    xs = d.a + (d.b - d.a) * np.array([0.01, 0.13, 0.3, 0.5, 0.71, 0.9, 0.99])
    for x in xs:
        assert d.pdf(x) == pytest.approx(pdf(x), rel=1e-13)
        assert d.logpdf(x) == pytest.approx(math.log(pdf(x)), rel=1e-13, abs=1e-13)
        assert d.cdf(x) == pytest.approx(cdf(x), rel=1e-13, abs=1e-15)
        assert d.sf(x) == pytest.approx(sf(x), rel=1e-13, abs=1e-15)
        assert d.logcdf(x) == pytest.approx(math.log(cdf(x)), rel=1e-12, abs=1e-13)
        assert d.logsf(x) == pytest.approx(math.log(sf(x)), rel=1e-12, abs=1e-13)
        # The tails are the density's integrals.
        assert d.cdf(x) == pytest.approx(quad(d.pdf, d, hi=x), abs=1e-9)
        assert d.sf(x) == pytest.approx(quad(d.pdf, d, lo=x), abs=1e-9)
        # Back through the inverses, within what a rounding of the tail near 1
        # moves x: an epsilon over the density.
        within = 1e-12 + 4e-16 / pdf(x)
        assert d.ppf(d.cdf(x)) == pytest.approx(x, rel=1e-9, abs=within)
        assert d.isf(d.sf(x)) == pytest.approx(x, rel=1e-9, abs=within)
    # Outside the support, at its ends, and nan.
    below, above = d.a - 1, d.b + 1
    assert (d.pdf(below), d.pdf(above), d.logpdf(above)) == (0, 0, -math.inf)
    assert (d.cdf(below), d.cdf(above), d.sf(below), d.sf(above)) == (0, 1, 1, 0)
    assert (d.logcdf(below), d.logsf(above), d.logsf(below), d.logcdf(above)) == (-math.inf, -math.inf, 0, 0)
    assert (d.ppf(0), d.ppf(1), d.isf(0), d.isf(1)) == (d.a, d.b, d.b, d.a)
    for f in (d.pdf, d.logpdf, d.cdf, d.logcdf, d.sf, d.logsf, d.ppf, d.isf):
        assert math.isnan(f(math.nan))
    for q in (-0.1, 1.1):
        assert math.isnan(d.ppf(q)) and math.isnan(d.isf(q))


@pytest.mark.parametrize("name", DISTRIBUTIONS)
def test_moments_median_entropy_and_interval_against_integration(name):
    d = DISTRIBUTIONS[name]
    assert quad(d.pdf, d) == pytest.approx(1, abs=1e-9)
    mean = quad(lambda x: x * d.pdf(x), d)
    var = quad(lambda x: (x - mean) ** 2 * d.pdf(x), d)
    assert d.mean() == pytest.approx(mean, rel=1e-9, abs=1e-12)
    assert d.var() == pytest.approx(var, rel=1e-8)
    assert d.std() == pytest.approx(math.sqrt(var), rel=1e-8)
    for k in range(5):
        assert d.moment(k) == pytest.approx(quad(lambda x: x**k * d.pdf(x), d), rel=1e-8, abs=1e-12)
    assert d.moment(np.int64(2)) == d.moment(2) and d.moment(0) == 1
    for bad, error in ((1.0, TypeError), (True, TypeError), (-1, ValueError)):
        with pytest.raises(error, match="order is"):
            d.moment(bad)
    skew = quad(lambda x: (x - mean) ** 3 * d.pdf(x), d) / var**1.5
    kurt = quad(lambda x: (x - mean) ** 4 * d.pdf(x), d) / var**2 - 3
    assert d.stats() == pytest.approx((mean, var), rel=1e-8, abs=1e-12)
    assert d.stats("m") == pytest.approx(mean, rel=1e-9, abs=1e-12)
    assert d.stats("mvsk") == pytest.approx((mean, var, skew, kurt), rel=1e-7, abs=1e-9)
    assert d.cdf(d.median()) == pytest.approx(0.5, abs=1e-14)
    entropy = quad(lambda x: -d.pdf(x) * d.logpdf(x) if 0 < d.pdf(x) < math.inf else 0.0, d)
    assert d.entropy() == pytest.approx(entropy, rel=1e-7, abs=1e-9)
    low, high = d.interval(0.9)
    assert (d.cdf(low), d.sf(high)) == pytest.approx((0.05, 0.05), abs=1e-14)
    assert d.interval(0) == pytest.approx((d.median(), d.median()))
    assert d.interval(1) == (d.a, d.b)
    assert d.support() == (d.a, d.b)


def test_the_upper_tail_keeps_its_digits():
    # Near b of a steep right piece the upper tail is far below the epsilon
    # of 1: 1 - cdf would give 0 (or noise), sf the tail itself.
    d = ostrevy.Distribution("tsp", 0, 0.5, 1, 8)
    for x in (0.999, 1 - 1e-9):
        tail = 0.5 * (2 * (1 - x)) ** 8  # 1 - x exact in doubles
        assert d.sf(x) == pytest.approx(tail, rel=1e-12)
        assert d.logsf(x) == pytest.approx(math.log(tail), rel=1e-13)
        assert d.isf(tail) == pytest.approx(x, rel=1e-14)
    assert 1 - d.cdf(1 - 1e-9) == 0
    assert d.isf(1e-80) < 1 and d.sf(d.isf(1e-80)) == pytest.approx(1e-80, rel=1e-12)
    # The lower tail's logarithm where the tail underflows a double.
    assert d.cdf(1e-50) == 0 and d.logcdf(1e-50) == pytest.approx(math.log(0.5) + 8 * math.log(2e-50), rel=1e-13)


def test_arrays_broadcast_and_scalars_stay_scalars():
    d = DISTRIBUTIONS["utsp"]
    x = np.linspace(-0.1, 1.1, 12).reshape(3, 4)
    for f in (d.pdf, d.logpdf, d.cdf, d.logcdf, d.sf, d.logsf):
        values = f(x)
        assert values.shape == (3, 4)
        with np.errstate(divide="ignore"):
            assert np.array_equal(values, np.vectorize(f)(x))
    q = np.array([[0.1], [0.5], [0.9]])
    assert d.ppf(q).shape == (3, 1) and d.isf([0.2, 0.4]).shape == (2,)
    low, high = d.interval(np.array([0.5, 0.9, 0.99]))
    assert low.shape == high.shape == (3,) and np.all(low < high)
    assert isinstance(d.pdf(0.5), float) and isinstance(d.cdf(1), float) and isinstance(d.rvs(random_state=1), float)
    assert d.pdf([0.5])[0] == d.pdf(0.5)


def test_random_state_takes_what_scipy_takes():
    d = DISTRIBUTIONS["gtsp"]
    # A seed gives the same values again; a Generator and a RandomState give
    # their uniforms through ppf; None draws afresh.
    assert np.array_equal(d.rvs(5, random_state=3), d.rvs(5, random_state=3))
    assert np.array_equal(d.rvs(5, random_state=np.int64(3)), d.rvs(5, random_state=3))
    assert np.array_equal(d.rvs(5, random_state=np.random.default_rng(4)),
                          d.ppf(np.random.default_rng(4).random(5)))
    assert np.array_equal(d.rvs(5, random_state=np.random.RandomState(5)),
                          d.ppf(np.random.RandomState(5).random_sample(5)))
    generator = np.random.default_rng(6)
    assert not np.array_equal(d.rvs(5, random_state=generator), d.rvs(5, random_state=generator))
    assert not np.array_equal(d.rvs(5), d.rvs(5))
    draws = d.rvs((200, 50), random_state=7)
    assert draws.shape == (200, 50) and d.a <= draws.min() and draws.max() <= d.b
    assert draws.mean() == pytest.approx(d.mean(), abs=4 * d.std() / 100)
    for bad in ("seed", 1.5, [1, 2]):
        with pytest.raises(TypeError, match="random_state is None, an int, a numpy.random.Generator"):
            d.rvs(3, random_state=bad)


def test_results_and_distributions_pickle_and_compare_equal():
    x = np.loadtxt(EXAMPLES / "skewed-right.txt")
    results = [ostrevy.fit(x, model=model, bounds=bounds) for model, bounds in ostrevy.CHOICES]
    results.append(ostrevy.fit_file(str(EXAMPLES / "task-durations.txt"), model="utsp", a=20, m=30, b=60))
    for r in results:
        for protocol in range(2, pickle.HIGHEST_PROTOCOL + 1):
            copy = pickle.loads(pickle.dumps(r, protocol))
            assert copy == r and hash(copy) == hash(r) and repr(copy) == repr(r)
            assert (copy.texts, copy.messages, copy.iterations, copy.converged) == (
                r.texts, r.messages, r.iterations, r.converged)
            assert (copy.model, copy.bounds) == (r.model, r.bounds)
            assert copy.dist == r.dist and pickle.loads(pickle.dumps(r.dist, protocol)) == r.dist
    # Equality is the 80-bit values': a fit differs from its neighbours and
    # from the distribution through the doubles its attributes show.
    assert results[0] != results[1] and results[0] != results[0].as_dict()
    d = results[3].dist
    through_doubles = ostrevy.Distribution(d.model, d.a, d.m, d.b, d.n1, d.n3, d.alpha)
    assert repr(through_doubles) == repr(d)
    assert {d, pickle.loads(pickle.dumps(d))} == {d}


def test_a_distribution_given_by_its_parameters_is_checked():
    assert eval(repr(DISTRIBUTIONS["utsp"]), {"Distribution": ostrevy.Distribution}) == DISTRIBUTIONS["utsp"]
    cases = [
        (("beta", 0, 0.5, 1), "unknown model"),
        (("tsp", 1, 0.5, 0), "a must be less than b"),
        (("tsp", 0, 1.5, 1), r"m must lie in \[a, b\]"),
        (("tsp", 0, 0.5, 1, -2), "powers n1 and n3 must be positive"),
        (("tsp", 0, 0.5, 1, 2, 3), "a tsp distribution has n1 = n3"),
        (("triangular", 0, 0.5, 1, 3), "a triangular distribution has n1 = n3 = 2"),
        (("gtsp", 0, 0.5, 1, 2, 3, 2), "only a utsp distribution has alpha other than 1"),
        (("utsp", 0, 0.5, 1, 2, 3, 0), "alpha must be positive"),
        (("utsp", 0, math.nan, 1), "m must be finite"),
    ]
    for args, message in cases:
        with pytest.raises(ValueError, match=message):
            ostrevy.Distribution(*args)


@pytest.mark.parametrize(
    "x, error, message",
    [
        (None, TypeError, "expected a sequence of numbers, not None"),
        ("0.5", TypeError, "expected a sequence of numbers, not a string"),
        (["0.2", "0.5"], TypeError, "value 0 is the string '0.2'"),
        ([0.2, "0.5"], TypeError, "value 0 is the string '0.2'"),
        ([0.2, None, 0.3], TypeError, "value 1 is None"),
        (np.array([0.2, 0.5], dtype=complex), TypeError, "not of complex128 values"),
        ([0.2, 0.4, float("nan")], ValueError, "value 2 is nan"),
        (np.array([0.1, -np.inf]), ValueError, "value 1 is -inf"),
    ],
)
def test_input_messages_name_what_is_wrong(x, error, message):
    with pytest.raises(error, match=message):
        ostrevy.fit(x)
    with pytest.raises(error, match="^sample 1: .*" + message):
        ostrevy.fit_many([[0.2, 0.5, 0.7], x])


def test_numbers_of_any_kind_still_pass():
    import fractions
    expected = ostrevy.fit([0.25, 0.5, 0.75])
    for x in ([fractions.Fraction(1, 4), 0.5, np.float32(0.75)], np.array([0.25, 0.5, 0.75], dtype=np.float32),
              (0.25, 0.5, 0.75)):
        assert ostrevy.fit(x) == expected


def test_version_stub_and_help():
    assert isinstance(ostrevy.__version__, str) and ostrevy.__version__.count(".") == 2
    stub = ast.parse((SOURCE_DIR / "python" / "ostrevy.pyi").read_text())
    names = {node.name for node in stub.body if isinstance(node, (ast.FunctionDef, ast.ClassDef))}
    names |= {t.id for node in stub.body if isinstance(node, (ast.Assign, ast.AnnAssign))
              for t in (node.targets if isinstance(node, ast.Assign) else [node.target])
              if not t.id.startswith("_") or t.id == "__version__"}
    public = {name for name in dir(ostrevy) if not name.startswith("_")} | {"__version__"}
    assert names == public
    for cls in (node for node in stub.body if isinstance(node, ast.ClassDef) and node.name in ("Distribution",
                                                                                               "FitResult")):
        members = {n.name for n in cls.body if isinstance(n, ast.FunctionDef)}
        actual = {n for n in dir(getattr(ostrevy, cls.name)) if not n.startswith("_")}
        assert members - {"__init__", "__eq__", "__hash__"} == actual, cls.name
    text = pydoc.render_doc(ostrevy.Distribution, renderer=pydoc.plaintext)
    for words in ("survival function", "random_state", "inverse survival function", "entropy"):
        assert words in text
    assert "Fits one sample" in pydoc.render_doc(ostrevy.fit, renderer=pydoc.plaintext)
    assert "frozen\nscipy.stats distribution" in ostrevy.__doc__ and "FitResult" in pydoc.render_doc(ostrevy)


def test_the_compare_pages_statistics_from_the_distributions_tails():
    # KS, CvM and AD as the Compare page forms them, here from cdf, logcdf
    # and logsf of each fitted distribution: the same numbers.
    x = np.sort(np.loadtxt(EXAMPLES / "skewed-left.txt"))
    s = len(x)
    i = np.arange(1, s + 1)
    for row in ostrevy.compare(x):
        if row["status"] != "ok":
            continue
        d = ostrevy.Distribution(row["model"].split("-")[0], row["a"], row["m"], row["b"], row["n1"], row["n3"], row["alpha"])
        u = d.cdf(x)
        ks = max(np.max(i / s - u), np.max(u - (i - 1) / s))
        cvm = 1 / (12 * s) + np.sum((u - (2 * i - 1) / (2 * s)) ** 2)
        ad = -s - np.sum((2 * i - 1) * (d.logcdf(x) + d.logsf(x[::-1]))) / s
        assert (ks, cvm, ad) == pytest.approx((row["KS"], row["CvM"], row["AD"]), rel=1e-9), row["model"]
