"""ostrevy.fit and ostrevy.fit_file: the same results as ostrevy-fit, the
exceptions, the starting texts, and the fitted distribution."""

import json
import math
import os
import pickle
import subprocess
import threading
import time

import numpy as np
import pytest

import ostrevy
from conftest import EXAMPLE_STARTS, EXAMPLES


def cli_fit(path, model, bounds, start):
    """ostrevy-fit --json on one file: (exit status, {label: (text, value)}, messages)."""
    args = [os.environ["OSTREVY_FIT"], "--json", "--support", bounds, "--model", model]
    for name, value in start.items():
        args += [f"--{name}", str(value)]
    run = subprocess.run(args + [str(path)], capture_output=True, text=True)
    fields = json.loads(run.stdout) if run.stdout else {}
    return run.returncode, {k: (v["text"], v["value"]) for k, v in fields.items()
                            if isinstance(v, dict) and "text" in v}, run.stderr


def cli_notices(path, model, bounds, start):
    """ostrevy-fit --json's notices as (kind, text) pairs and its best_fit texts (or None)."""
    args = [os.environ["OSTREVY_FIT"], "--json", "--support", bounds, "--model", model]
    for name, value in start.items():
        args += [f"--{name}", str(value)]
    out = json.loads(subprocess.run(args + [str(path)], capture_output=True, text=True).stdout)
    best = out.get("best_fit")
    return ([(n["kind"], n["text"]) for n in out.get("notices", [])],
            {k: v["text"] for k, v in best.items()} if best else None)


@pytest.mark.skipif("OSTREVY_FIT" not in os.environ, reason="ostrevy-fit is not built")
@pytest.mark.parametrize("name", sorted(EXAMPLE_STARTS))
def test_every_choice_gives_the_digits_of_ostrevy_fit(name):
    path = EXAMPLES / name
    start = EXAMPLE_STARTS[name]
    values = np.loadtxt(path)
    for model, bounds in ostrevy.CHOICES:
        status, fields, err = cli_fit(path, model, bounds, start)
        assert status == 0, (model, bounds, err)
        from_file = ostrevy.fit_file(str(path), model=model, bounds=bounds, **start)
        texts = {label: text for label, (text, _) in fields.items()}
        assert from_file.texts == texts, (model, bounds)
        # The file read as the window reads it gives the same extended values.
        assert from_file.loglik == pytest.approx(fields["Log-Likelihood"][1], rel=1e-15, abs=0)
        assert from_file.m == pytest.approx(fields["Parameter M"][1], rel=1e-15, abs=0)
        # The values through numpy (doubles, not the file's decimal texts) give
        # the same digits; the likelihood's field shows digits of a large
        # number far beyond a double's, and there the samples' last bits show.
        through_numpy = ostrevy.fit(values, model=model, bounds=bounds, **start).texts
        del through_numpy["Likelihood"], texts["Likelihood"]
        assert through_numpy == texts, (model, bounds)
        assert (from_file.model, from_file.bounds) == (model, bounds)
        # The same notices and the same fit offered as ostrevy-fit's.
        notices, best = cli_notices(path, model, bounds, start)
        assert from_file.notices == notices, (model, bounds)
        assert (from_file.best.texts if from_file.best else None) == best, (model, bounds)


@pytest.mark.skipif("OSTREVY_FIT" not in os.environ, reason="ostrevy-fit is not built")
def test_a_million_values_as_ostrevy_fit_large_reads_them(tmp_path):
    # Values of the form k / 2^24, whose 24-digit texts are exact, so the
    # file and the array hold the same numbers: the same fields, digit for digit.
    k = np.sort(np.random.default_rng(11).integers(1, 2**24, size=10**6))
    x = k / 2**24
    path = tmp_path / "million.txt"
    path.write_text("\n".join(f"{v:.24f}" for v in x) + "\n")
    start = dict(a=0, m=0.5, b=1)
    args = [os.environ["OSTREVY_FIT"], "--json", "--large", "--support", "fixed", "--model", "tsp"]
    for name, value in start.items():
        args += [f"--{name}", str(value)]
    run = subprocess.run(args + [str(path)], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    fields = json.loads(run.stdout)
    r = ostrevy.fit(x[::-1], model="tsp", **start)
    assert r.texts == {k: v["text"] for k, v in fields.items() if isinstance(v, dict) and "text" in v}
    assert r.dist.cdf(0.5) == pytest.approx(0.5, abs=0.01)


EIGHT = [0.1, 0.25, 0.3, 0.4, 0.45, 0.6, 0.75, 0.8]


def test_best_fit_and_notices_beside_the_estimate(tmp_path):
    # TSP with the bounds estimated ends with n < 1: said first, and the best
    # regular fit offered although its log-likelihood is lower.
    r = ostrevy.fit(EIGHT, model="tsp", bounds="estimate")
    assert r.n1 < 1
    assert [kind for kind, _ in r.notices] == ["n_below_one", "regular_fit"]
    assert r.notices[1][1].startswith("The best regular fit (n >= 1, finite bounds): log-likelihood 2.85339955")
    assert not any("better fit" in text for _, text in r.notices)
    best = r.best
    assert isinstance(best, ostrevy.FitResult)
    assert (best.model, best.bounds) == ("tsp", "estimate")
    assert best.loglik < r.loglik and best.n1 >= 1
    assert best.loglik == pytest.approx(float(np.sum(np.log(best.dist.pdf(EIGHT)))), rel=1e-12)
    assert best.best is None and best.notices == []
    assert pickle.loads(pickle.dumps(r)) == r
    # A regular estimate beaten by another fit; nothing to say with the bounds fixed.
    tri = ostrevy.fit(EIGHT, model="triangular", bounds="estimate")
    assert [kind for kind, _ in tri.notices] == ["better_fit"]
    assert tri.best.loglik > tri.loglik
    fixed = ostrevy.fit(EIGHT, model="tsp")
    assert fixed.best is None and fixed.notices == []
    # fit_many and fit_file give the same.
    many = ostrevy.fit_many([EIGHT, EIGHT], model="tsp", bounds="estimate", jobs=2)
    assert all(m == r for m in many)
    path = tmp_path / "eight.txt"
    path.write_text("".join(f"{v}\n" for v in EIGHT))
    assert ostrevy.fit_file(str(path), model="tsp", bounds="estimate").notices == r.notices


def test_result_holds_the_estimates_on_the_datas_scale():
    r = ostrevy.fit([12, 19, 15], model="tsp", a=10, m=15, b=20)
    assert (r.a, r.b, r.m) == (10, 20, 19)
    assert r.n1 == r.n3 and r.alpha == 1
    assert r.texts["Parameter M"] == "19.00000000"
    assert r.loglik == pytest.approx(float(r.texts["Log-Likelihood"]), abs=5e-9)
    assert r.dist.model == "tsp" and (r.dist.a, r.dist.m, r.dist.b) == (10, 19, 20)
    assert r.as_dict()["m"] == 19 and r.as_dict()["loglik"] == r.loglik
    # Keyed as ostrevy-fit's tables: the choice's name, then the fields' columns.
    assert list(r.as_dict()) == ["model", "a", "m", "b", "n1", "n3", "alpha", "loglik", "iterations", "converged"]
    assert r.as_dict()["model"] == "tsp"
    assert ostrevy.fit([12, 19, 15], model="tsp", bounds="estimate").as_dict()["model"] == "tsp-bounds"
    u = ostrevy.fit([0.1, 0.2, 0.4, 0.45, 0.7, 0.75, 0.8], model="utsp")
    assert u.iterations > 0 and u.converged and u.messages == []


@pytest.mark.parametrize(
    "x, options, error, message",
    [
        ([0.2, 0.5, 0.9], dict(a=0.3), ostrevy.Refused, "Parameter A should be strictly less than X(1)"),
        ([0.2, 0.5, 0.9], dict(m="1.5x"), ostrevy.Refused, "Parameter m is not a number"),
        ([0.2, 0.5, 0.9], dict(m=float("nan")), ostrevy.Refused, "Parameter m is not a number"),
        ([], dict(), ostrevy.Refused, "The sample is empty"),
        ([5, 5, 5], dict(model="tsp", bounds="estimate", m=5, b=10), ostrevy.Refused, "at least two distinct values"),
        ([5, 5, 5], dict(model="tsp", m=5, b=10), ostrevy.ArithmeticFault, "Floating point division by zero"),
        ([0.5, float("inf")], dict(), ValueError, "Invalid numeric input"),
        (np.broadcast_to(0.5, 50_000_001), dict(), ValueError, "more than 50000000 values"),
        ([[0.2, 0.5], [0.6, 0.7]], dict(), ValueError, "one-dimensional"),
        (["x"], dict(), TypeError, "sequence of numbers"),
        ([0.5], dict(model="beta"), ValueError, "unknown model"),
        ([0.5], dict(model="gtsp", bounds="estimate"), ValueError, "triangular or tsp"),
        ([0.5], dict(bounds="free"), ValueError, "unknown bounds"),
        ([0.5], dict(a=True), TypeError, "not bool"),
        ([0.5], dict(a=[0]), TypeError, "a number or a str"),
    ],
)
def test_failures_raise_clear_types(x, options, error, message):
    with pytest.raises(error, match=message.replace("(", r"\(").replace(")", r"\)")):
        ostrevy.fit(x, **options)


def test_exception_types_and_unreadable_files(tmp_path):
    assert issubclass(ostrevy.Refused, ValueError)
    assert issubclass(ostrevy.ArithmeticFault, ArithmeticError)
    assert issubclass(ostrevy.DataFileError, OSError)
    with pytest.raises(ostrevy.DataFileError, match="File not found"):
        ostrevy.fit_file(str(tmp_path / "missing.txt"))
    bad = tmp_path / "bad.txt"
    bad.write_text("1\n2,5\n")
    with pytest.raises(ostrevy.DataFileError, match="Invalid numeric input"):
        ostrevy.fit_file(str(bad))


def test_numbers_pass_as_their_shortest_text():
    x = [0.05, 0.3, 0.35, 0.6]
    # A float is the text Python's repr shows: 0.1 means the typed "0.1", not
    # the decimal expansion of the double nearest to it.
    for name, number, text in [("a", -0.1, "-0.1"), ("b", 0.1 + 0.2 + 0.4, "0.7000000000000001"),
                               ("b", 1e21, "1e+21"), ("b", 3, "3")]:
        by_number = ostrevy.fit(x, model="triangular", **{name: number})
        by_text = ostrevy.fit(x, model="triangular", **{name: text})
        assert repr(by_number) == repr(by_text) and by_number.texts == by_text.texts
    a = ostrevy.fit(x, model="tsp", a=-0.1)
    assert a.a == -0.1 and a.texts == ostrevy.fit(x, model="tsp", a="-0.1").texts
    assert ostrevy.fit(x, a=np.float32(-0.5)).a == -0.5


def test_the_gil_is_released_while_fitting():
    rng = np.random.default_rng(7)
    sample = rng.triangular(2, 3, 7, size=10000)
    # Another Python thread keeps running while the fit runs: the longest
    # pause between its steps stays far below the fit's time.
    done = threading.Event()
    result = {}

    def work():
        start = time.perf_counter()
        result["fit"] = ostrevy.fit(sample, model="tsp", bounds="estimate", a=0, b=10, m=5)
        result["seconds"] = time.perf_counter() - start
        done.set()

    thread = threading.Thread(target=work)
    longest, last = 0.0, time.perf_counter()
    thread.start()
    while not done.is_set():
        now = time.perf_counter()
        longest, last = max(longest, now - last), now
    thread.join()
    assert result["fit"].a < sample.min()
    assert longest < result["seconds"] / 2, (longest, result["seconds"])


def test_distribution_functions_round_trip():
    for model in ["triangular", "tsp", "gtsp", "utsp"]:
        r = ostrevy.fit_file(str(EXAMPLES / "task-durations.txt"), model=model, a=20, m=30, b=60)
        d = r.dist
        q = np.linspace(0, 1, 41)
        assert np.allclose(d.cdf(d.ppf(q)), q, rtol=0, atol=1e-13), model
        x = np.linspace(20.5, 59.5, 40)
        assert np.allclose(d.ppf(d.cdf(x)), x, rtol=1e-12, atol=0), model
        # The density is the slope of the distribution function (away from m).
        x = x[np.abs(x - d.m) > 0.5]
        h = 1e-5
        assert np.allclose((d.cdf(x + h) - d.cdf(x - h)) / (2 * h), d.pdf(x), rtol=1e-6), model
        assert (d.cdf(19), d.cdf(61), d.pdf(19), d.pdf(61)) == (0, 1, 0, 0)
        assert d.ppf(0) == 20 and d.ppf(1) == 60 and math.isnan(d.ppf(1.5)) and math.isnan(d.ppf(-0.1))
        assert isinstance(d.pdf(30.0), float) and d.pdf([[30.0, 40.0]]).shape == (1, 2)
        draws = d.rvs(size=2000, random_state=11)
        assert np.array_equal(draws, d.rvs(size=2000, random_state=np.random.default_rng(11)))
        assert draws.min() >= 20 and draws.max() <= 60
        # The draws' distribution function values are uniform.
        assert abs(np.mean(d.cdf(draws)) - 0.5) < 0.03, model
        assert isinstance(d.rvs(random_state=1), float)


def test_start_from_the_data_by_default(tmp_path):
    """a, m, b, n default to None: taken from the data, so data outside (0, 1)
    fits without a start; given values are used as typed."""
    x = [40, 20, 33, 60, 25, 31, 47]
    fitted = ostrevy.fit(x, model="tsp")
    assert fitted == ostrevy.fit(x, model="tsp", a="4", m="32.0", b="76", n="2")
    assert (fitted.a, fitted.b) == (4, 76)
    with pytest.raises(ostrevy.Refused, match="strictly larger than X"):
        ostrevy.fit(x, model="tsp", a=0, b=1, m=0.5, n=2)
    with pytest.raises(ostrevy.Refused, match="strictly less than X"):
        ostrevy.fit(x, model="tsp", a=25)
    assert ostrevy.fit(x, model="tsp", bounds="estimate").loglik > fitted.loglik
    assert all(r.loglik == ostrevy.fit(s, model="utsp").loglik
               for r, s in zip(ostrevy.fit_many([x, x[:5]], model="utsp"), [x, x[:5]]))
    rows = ostrevy.compare(x)
    assert "refused" not in {r["status"] for r in rows}
    assert ostrevy.intervals(x, model="tsp", replicates=20)["fit"] == fitted


def test_fit_file_column_and_sort(tmp_path):
    csv = tmp_path / "hours.csv"
    csv.write_text("Task;Hours\nA;40\nB;20\nC;33\nD;60\nE;25\nF;31\nG;47\n")
    ordered = ostrevy.fit([20, 25, 31, 33, 40, 47, 60], model="tsp")
    assert ostrevy.fit_file(str(csv), model="tsp", column="Hours", sort=True) == ordered
    assert ostrevy.fit_file(str(csv), model="tsp", column=2, sort=True, delimiter=";") == ordered
    with pytest.raises(ostrevy.DataFileError, match=r"not in ascending order \(line 3\)"):
        ostrevy.fit_file(str(csv), column="Hours")
    with pytest.raises(ostrevy.DataFileError, match="No column Cost"):
        ostrevy.fit_file(str(csv), column="Cost", sort=True)
    plain = tmp_path / "plain.txt"
    plain.write_text("40\n20\n33\n60\n25\n31\n47\n")
    assert ostrevy.fit_file(str(plain), model="tsp", sort=True) == ordered
    with pytest.raises(ostrevy.DataFileError, match="not in ascending order"):
        ostrevy.fit_file(str(plain))
    bad = tmp_path / "bad.csv"
    bad.write_text("v,w\n1,2\n3,x\n")
    with pytest.raises(ostrevy.DataFileError, match=r'line 3, column 2: "x"'):
        ostrevy.fit_file(str(bad), column="w", sort=True)
    with pytest.raises(ValueError, match="delimiter"):
        ostrevy.fit_file(str(bad), delimiter=",")


# GTSP with the bounds fixed on the unit interval: the described search faults
# on this sample.
UNIT = dict(a=0, m=0.5, b=1, n=2)
FAULTING = [0.178, 0.223, 0.304, 0.358, 0.471, 0.474, 0.606, 0.623, 0.643, 0.65, 0.658, 0.7, 0.706, 0.761, 0.775,
            0.788, 0.871, 0.912, 0.922, 0.938]


def test_a_faulted_search_still_offers_the_best_fit():
    with pytest.raises(ostrevy.ArithmeticFault, match="Invalid floating point operation") as caught:
        ostrevy.fit(FAULTING, model="gtsp", **UNIT)
    fault = caught.value
    assert [kind for kind, _ in fault.notices] == ["search_fault", "no_finite_maximum", "regular_fit"]
    assert isinstance(fault.best, ostrevy.FitResult)
    assert fault.best.loglik == pytest.approx(4.52617829, abs=1e-8)
    assert fault.best.loglik == pytest.approx(float(np.sum(np.log(fault.best.dist.pdf(FAULTING)))), rel=1e-12)
    returned = ostrevy.fit_many([FAULTING, EIGHT], model="gtsp", errors="return", **UNIT)
    assert isinstance(returned[0], ostrevy.ArithmeticFault) and returned[0].index == 0
    assert returned[0].best == fault.best and returned[0].notices == fault.notices
