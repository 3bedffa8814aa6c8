#!/usr/bin/python3
"""Times ostrevy.fit_many on many small TSP samples with the bounds fixed, and
scipy's maximum-likelihood fit of the same samples in the same run.

Run by hand from the repository root after the build:
    PYTHONPATH=build/python /usr/bin/python3 python/bench_fit_many.py
scipy has no TSP distribution; it fits one defined here by its density,
distribution function and quantile with the generic fit (loc 0 and scale 1
fixed). It is slow, so it fits the first --scipy-samples samples and the
total is extrapolated (--scipy-samples 10000 fits them all).
"""

import argparse
import time
import warnings

import numpy as np
from scipy import stats

import ostrevy


def tsp_samples(count, size, seed):
    """count samples of TSP(m, n) on [0, 1], m and n drawn per sample."""
    rng = np.random.default_rng(seed)
    m = rng.uniform(0.1, 0.9, size=(count, 1))
    n = rng.uniform(1.5, 6.0, size=(count, 1))
    u = rng.random((count, size))
    left = m * (u / m) ** (1 / n)
    right = 1 - (1 - m) * ((1 - u) / (1 - m)) ** (1 / n)
    return np.where(u < m, left, right)


class TSPContinuous(stats.rv_continuous):
    """The TSP distribution on [0, 1] with mode m and power n."""

    def _argcheck(self, m, n):
        return (m > 0) & (m < 1) & (n > 0)

    def _pdf(self, x, m, n):
        return np.where(x <= m, n * (x / m) ** (n - 1), n * ((1 - x) / (1 - m)) ** (n - 1))

    def _cdf(self, x, m, n):
        return np.where(x <= m, m * (x / m) ** n, 1 - (1 - m) * ((1 - x) / (1 - m)) ** n)

    def _ppf(self, q, m, n):
        return np.where(q <= m, m * (q / m) ** (1 / n), 1 - (1 - m) * ((1 - q) / (1 - m)) ** (1 / n))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--samples", type=int, default=10000)
    parser.add_argument("--size", type=int, default=100)
    parser.add_argument("--repeat", type=int, default=5, help="runs of fit_many; the best is reported")
    parser.add_argument("--scipy-samples", type=int, default=200)
    args = parser.parse_args()

    samples = tsp_samples(args.samples, args.size, seed=1)
    best = float("inf")
    for _ in range(args.repeat):
        start = time.perf_counter()
        fits = ostrevy.fit_many(samples, model="tsp", bounds="fixed", a=0, b=1)
        best = min(best, time.perf_counter() - start)
    one_thread = float("inf")
    for _ in range(args.repeat):
        start = time.perf_counter()
        ostrevy.fit_many(samples, model="tsp", bounds="fixed", a=0, b=1, jobs=1)
        one_thread = min(one_thread, time.perf_counter() - start)
    print(f"ostrevy.fit_many: {args.samples} samples of s = {args.size}, TSP with a = 0, b = 1 fixed: "
          f"{best:.3f} s (one thread per core), {one_thread:.3f} s (one thread); best of {args.repeat}")

    tsp = TSPContinuous(a=0, b=1, name="tsp", shapes="m, n")
    count = min(args.scipy_samples, args.samples)
    gaps = []
    start = time.perf_counter()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for x, fit in zip(samples[:count], fits):
            m, n, _, _ = tsp.fit(x, 0.5, 2, floc=0, fscale=1)
            gaps.append(fit.loglik - np.sum(tsp.logpdf(x, m, n)))
    seconds = time.perf_counter() - start
    gaps = np.array(gaps)
    print(f"scipy.stats fit of the same model: {seconds:.2f} s for {count} samples, "
          f"{seconds / count * 1000:.1f} ms a sample, {seconds / count * args.samples:.0f} s for all "
          f"{args.samples}" + (" (extrapolated)" if count < args.samples else ""))
    print(f"log-likelihood of ostrevy's fit minus scipy's: min {gaps.min():.2e}, median {np.median(gaps):.2e}, "
          f"max {gaps.max():.2e}")


if __name__ == "__main__":
    main()
