"""ostrevy.fit_many and fits from a Python thread pool: the results of
one fit at a time, in order, whatever the threads."""

from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import ostrevy


def samples(count, size, seed):
    rng = np.random.default_rng(seed)
    return [rng.triangular(0, rng.uniform(0.1, 0.9), 1, size=size) for _ in range(count)]


def same(a, b):
    return repr(a) == repr(b) and a.texts == b.texts and a.iterations == b.iterations


@pytest.mark.parametrize("model, bounds", [("tsp", "fixed"), ("utsp", "fixed"), ("triangular", "estimate")])
def test_fit_many_equals_one_fit_at_a_time(model, bounds):
    xs = samples(24, 60, seed=3)
    one = [ostrevy.fit(x, model=model, bounds=bounds) for x in xs]
    for jobs in [1, 4]:
        many = ostrevy.fit_many(xs, model=model, bounds=bounds, jobs=jobs)
        assert len(many) == len(xs) and all(same(a, b) for a, b in zip(many, one)), jobs
    # Rows of a 2-D array are samples too.
    rows = ostrevy.fit_many(np.array(xs), model=model, bounds=bounds)
    assert all(same(a, b) for a, b in zip(rows, one))


def test_a_thread_pool_of_four_gives_the_same_results():
    xs = samples(64, 200, seed=5)
    one = [ostrevy.fit(x, model="gtsp") for x in xs]
    with ThreadPoolExecutor(max_workers=4) as pool:
        pooled = list(pool.map(lambda x: ostrevy.fit(x, model="gtsp"), xs))
    assert all(same(a, b) for a, b in zip(pooled, one))


def test_failures_among_many():
    xs = [[0.2, 0.5, 0.9], [5, 5, 5], [0.1, 0.2], [], [0.3, float("nan")]]
    results = ostrevy.fit_many(xs, m=5, b=10, errors="return")
    assert same(results[0], ostrevy.fit(xs[0], m=5, b=10))
    assert same(results[2], ostrevy.fit(xs[2], m=5, b=10))
    kinds = [(type(e), e.index, str(e)) for e in (results[1], results[3], results[4])]
    assert kinds == [
        (ostrevy.ArithmeticFault, 1, "sample 1: Floating point division by zero"),
        (ostrevy.Refused, 3, "sample 3: The sample is empty: read an ordered data file first"),
        (ValueError, 4, "sample 4: Invalid numeric input: value 1 is nan (a sample's values are finite)"),
    ]
    # By default the first failure in order is raised.
    with pytest.raises(ostrevy.ArithmeticFault, match="sample 1: ") as raised:
        ostrevy.fit_many(xs, m=5, b=10)
    assert raised.value.index == 1
    assert ostrevy.fit_many([]) == []
    with pytest.raises(ValueError, match="jobs"):
        ostrevy.fit_many(xs, jobs=0)
    with pytest.raises(ValueError, match="errors"):
        ostrevy.fit_many(xs, errors="ignore")
