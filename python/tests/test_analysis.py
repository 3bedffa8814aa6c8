"""ostrevy.compare and ostrevy.intervals: the comparison of the six model
choices and bootstrap intervals, as ostrevy-fit gives them."""

import json
import math
import os
import subprocess

import numpy as np
import pytest

import ostrevy
from conftest import EXAMPLES

SYMMETRIC = np.loadtxt(EXAMPLES / "symmetric.txt")
# A comparison row's model is the choice's name, as in ostrevy-fit's JSON.
CHOICE = {(m + "-bounds" if bounds == "estimate" else m): (m, bounds) for m, bounds in ostrevy.CHOICES}


def test_compare_ranks_the_six_fits_by_aic():
    rows = ostrevy.compare(SYMMETRIC)
    assert sorted(r["model"] for r in rows) == sorted(CHOICE)
    # The UTSP likelihood has no finite maximum on any sample.
    assert {(r["model"], r["status"]) for r in rows if r["status"] != "ok"} <= {("utsp", "no_maximum"),
                                                                                  ("gtsp", "no_maximum")}
    aics = [r["AIC"] for r in rows]
    assert aics == sorted(aics)
    k = {"triangular": 1, "tsp": 2, "gtsp": 3, "utsp": 4, "triangular-bounds": 3, "tsp-bounds": 4}
    for r in rows:
        model, bounds = CHOICE[r["model"]]
        alone = ostrevy.fit(SYMMETRIC, model=model, bounds=bounds)
        # Ranked by the fit offered beside the search's answer, where one is;
        # the row's message holds the same notices.
        ranked = alone.best or alone
        assert (r["loglik"], r["best_loglik"], r["m"], r["n1"]) == (alone.loglik, ranked.loglik, ranked.m, ranked.n1)
        assert r["message"] == "; ".join(text for _, text in alone.notices)
        assert (r["status"] == "ok") == (not any(kind == "no_finite_maximum" for kind, _ in alone.notices))
        assert r["k"] == k[r["model"]]
        assert r["AIC"] == pytest.approx(2 * r["k"] - 2 * r["best_loglik"], rel=1e-12)
        assert 0 < r["KS"] < 1 and r["CvM"] > 0 and r["AD"] > 0


def test_compare_keeps_refused_and_faulted_choices_last():
    rows = ostrevy.compare([5, 5, 5], a=0, m=5, b=10)
    status = {r["model"]: (r["status"], r["message"]) for r in rows}
    assert status["tsp-bounds"] == ("refused", "Estimating the bounds needs at least two distinct values")
    assert status["tsp"] == ("fault", "Floating point division by zero")
    done = [r["status"] not in ("refused", "fault") for r in rows]
    assert done == sorted(done, reverse=True)
    assert all(r["loglik"] is None and r["AIC"] is None for r in rows if r["status"] in ("refused", "fault"))


def test_compare_bootstrap_p_values_depend_on_the_seed_alone():
    x = SYMMETRIC[::4]
    one = ostrevy.compare(x, bootstrap=19, seed=5, jobs=1)
    two = ostrevy.compare(x, bootstrap=19, seed=5, jobs=2)
    assert one == two
    for r in one:
        assert r["replicates"] == 19 and all(0 < r[p] <= 1 for p in ("p_KS", "p_CvM", "p_AD"))
    assert ostrevy.compare(x, bootstrap=19, seed=6) != one


@pytest.mark.skipif("OSTREVY_FIT" not in os.environ, reason="ostrevy-fit is not built")
def test_compare_speaks_ostrevy_fits_json():
    # The same keys in the same order and the same numbers (to the double)
    # as ostrevy-fit --compare --json, with and without p-values.
    path = EXAMPLES / "skewed-right.txt"
    x = np.loadtxt(path)
    for extra, kwargs in (([], {}), (["--bootstrap", "9", "--seed", "3"], dict(bootstrap=9, seed=3))):
        run = subprocess.run([os.environ["OSTREVY_FIT"], "--compare", "--json", "--a", "0", "--m", "0.5", "--b", "1"]
                             + extra + [str(path)], capture_output=True, text=True)
        cli = json.loads(run.stdout)
        rows = ostrevy.compare(x, a=0, m=0.5, b=1, **kwargs)
        assert len(rows) == len(cli) == 6
        for ours, theirs in zip(rows, cli):
            assert list(ours) == list(theirs)
            for key, value in theirs.items():
                assert ours[key] == (pytest.approx(value, rel=1e-15) if isinstance(value, float) else value), key


def test_intervals():
    one = ostrevy.intervals(SYMMETRIC, model="tsp", replicates=60, seed=2, jobs=1)
    two = ostrevy.intervals(SYMMETRIC, model="tsp", replicates=60, seed=2, jobs=2)
    strip = lambda d: {k: v for k, v in d.items() if k != "fit"}
    assert strip(one) == strip(two)
    assert repr(one["fit"]) == repr(ostrevy.fit(SYMMETRIC, model="tsp"))
    assert [p["parameter"] for p in one["parameters"]] == ["m", "n", "loglik"]
    assert one["done"] == 60 and one["refused"] == one["faulted"] == 0
    for p in one["parameters"]:
        low, high = p["percentile"]
        assert low <= high and p["std_error"] > 0 and not math.isnan(p["estimate"])
    assert one["parameters"][0]["estimate"] == one["fit"].m
    assert one["warning"] is None and one["bounds_note"] is None
    with pytest.raises(ostrevy.Refused, match="Parameter A"):
        ostrevy.intervals(SYMMETRIC, a=0.3, replicates=10)
    for options in [dict(level=1.5), dict(kind="jackknife"), dict(replicates=0)]:
        with pytest.raises(ValueError):
            ostrevy.intervals(SYMMETRIC, **options)


def test_intervals_say_when_many_replicates_fail_and_bounds_are_estimated():
    # Resamples of 0.2 alone cannot have their bounds estimated.
    r = ostrevy.intervals([0.2, 0.2, 0.2, 0.8], model="triangular", bounds="estimate", replicates=100,
                          kind="nonparametric", seed=1, jobs=2)
    failed = r["refused"] + r["faulted"]
    assert failed > 5
    assert r["warning"].startswith(f"{failed} of 100 replicates (")
    assert r["bounds_note"].startswith("The bootstrap intervals of the support bounds a and b are approximate")
    assert all(p["note"].startswith(f"{failed} of 100 replicates refused or faulted") for p in r["parameters"])


def test_intervals_of_estimated_bounds_from_the_default_start_hold_their_estimate():
    # beta(2, 3) values: the TSP fit with estimated bounds reaches below the
    # typed a = 0, and so do draws from it; their refits move a out.
    from scipy.stats import beta

    x = beta.ppf((np.arange(400) + 0.5) / 400, 2, 3)
    r = ostrevy.intervals(x, model="tsp", bounds="estimate", replicates=40, seed=1, jobs=2)
    assert r["fit"].a < 0
    assert r["refused"] == r["faulted"] == 0 and r["warning"] is None
    for p in r["parameters"]:
        low, high = p["percentile"]
        assert low <= p["estimate"] <= high or p["note"], p
