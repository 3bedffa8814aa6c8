#!/usr/bin/env python3
"""Ostrevy and scipy side by side, in one interleaved run, on the same samples.

For each sample size and model choice the sample is drawn once (seeded), then
Ostrevy (build/bench/bench_side_by_side, its own CPU time) and scipy (this
process's CPU time) fit it in turn, REPEATS times each, alternating. The
table gives the medians in milliseconds and scipy's time over Ostrevy's:

- triangular, bounds estimated: scipy's ``triang.fit`` (c, loc and scale);
- TSP, bounds estimated: scipy's generic ``rv_continuous.fit`` of the TSP
  density (m, n, loc, scale);
- GTSP and UTSP with the bounds 0 and 1: the generic fit of the same density
  (m, n1, n3 and for the UTSP alpha) with loc and scale held.

Ostrevy's columns are its search as the Estimate command runs it, the best
fit that follows it, and both.

    /usr/bin/python3 bench/side_by_side.py [--sizes 1000,10000,...]
        [--models triangular-bounds,tsp-bounds,gtsp,utsp] [--repeats 3]
        [--program build/bench/bench_side_by_side]

Above 10^5 values scipy's generic fits take minutes; --scipy-max N leaves
scipy out beyond N values (default: every size).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

import numpy as np
from scipy import stats

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_PROGRAM = os.path.join(HERE, "..", "build", "bench", "bench_side_by_side")


def unit_density_parts(x, m, n1, n3, alpha):
    """ln of the two-sided power density on [0, 1] (GTSP when alpha = 1)."""
    w = n1 * n3 / (alpha * m * n3 + (1 - m) * n1)
    with np.errstate(divide="ignore", invalid="ignore"):
        left = np.log(w * alpha) + (n1 - 1) * np.log(x / m)
        right = np.log(w) + (n3 - 1) * np.log((1 - x) / (1 - m))
    return np.where(x <= m, left, right)


class TSPGen(stats.rv_continuous):
    """TSP on [0, 1] with mode m and power n (loc and scale move it)."""

    def _argcheck(self, m, n):
        return (m > 0) & (m < 1) & (n > 0)

    def _logpdf(self, x, m, n):
        return unit_density_parts(x, m, n, n, 1.0)

    def _pdf(self, x, m, n):
        return np.exp(self._logpdf(x, m, n))

    def _cdf(self, x, m, n):
        return np.where(x <= m, m * (x / m) ** n, 1 - (1 - m) * ((1 - x) / (1 - m)) ** n)


class GTSPGen(stats.rv_continuous):
    def _argcheck(self, m, n1, n3):
        return (m > 0) & (m < 1) & (n1 > 0) & (n3 > 0)

    def _logpdf(self, x, m, n1, n3):
        return unit_density_parts(x, m, n1, n3, 1.0)

    def _pdf(self, x, m, n1, n3):
        return np.exp(self._logpdf(x, m, n1, n3))


class UTSPGen(stats.rv_continuous):
    def _argcheck(self, m, n1, n3, alpha):
        return (m > 0) & (m < 1) & (n1 > 0) & (n3 > 0) & (alpha > 0)

    def _logpdf(self, x, m, n1, n3, alpha):
        return unit_density_parts(x, m, n1, n3, alpha)

    def _pdf(self, x, m, n1, n3, alpha):
        return np.exp(self._logpdf(x, m, n1, n3, alpha))


TSP = TSPGen(a=0.0, b=1.0, name="tsp", shapes="m, n")
GTSP = GTSPGen(a=0.0, b=1.0, name="gtsp", shapes="m, n1, n3")
UTSP = UTSPGen(a=0.0, b=1.0, name="utsp", shapes="m, n1, n3, alpha")


def draw(model, s, seed):
    """A sorted sample on (0, 1): triangular (mode 0.3) for the estimated
    bounds, a GTSP (m = 0.4, n1 = 2, n3 = 4) for GTSP and UTSP."""
    rng = np.random.default_rng(seed)
    u = rng.random(s)
    if model in ("triangular-bounds", "tsp-bounds"):
        x = np.where(u < 0.3, np.sqrt(0.3 * u), 1 - np.sqrt(0.7 * (1 - u)))
        return np.sort(0.01 + 0.98 * x)
    m, n1, n3 = 0.4, 2.0, 4.0
    w = n1 * n3 / (m * n3 + (1 - m) * n1)
    pm = w * m / n1
    x = np.where(u < pm, m * (u / pm) ** (1 / n1), 1 - (1 - m) * ((1 - u) / (w * (1 - m) / n3)) ** (1 / n3))
    return np.sort(np.clip(x, 1e-12, 1 - 1e-12))


def scipy_fit(model, x):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        if model == "triangular-bounds":
            return stats.triang.fit(x)
        if model == "tsp-bounds":
            return TSP.fit(x, 0.3, 2.0)
        if model == "gtsp":
            return GTSP.fit(x, 0.5, 2.0, 2.0, floc=0, fscale=1)
        return UTSP.fit(x, 0.5, 2.0, 2.0, 1.0, floc=0, fscale=1)


def ostrevy_fit(program, model, path):
    out = subprocess.run([program, model, path, "1"], capture_output=True, text=True)
    if out.returncode != 0:
        return None
    return [float(v) for v in out.stdout.split()]


def loadavg():
    return " ".join(f"{v:.2f}" for v in os.getloadavg())


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--sizes", default="1000,10000,100000,1000000")
    p.add_argument("--models", default="triangular-bounds,tsp-bounds,gtsp,utsp")
    p.add_argument("--repeats", type=int, default=3)
    p.add_argument("--scipy-max", type=int, default=0, help="leave scipy out above this size (0: never)")
    p.add_argument("--program", default=DEFAULT_PROGRAM)
    args = p.parse_args()
    sizes = [int(v) for v in args.sizes.split(",")]
    models = args.models.split(",")

    print(f"load average at start: {loadavg()}")
    print(f"{'model':<18} {'s':>8} {'search':>9} {'best fit':>9} {'total':>9} {'scipy':>10} {'scipy/ostrevy':>14}")
    with tempfile.TemporaryDirectory() as tmp:
        for s in sizes:
            for model in models:
                x = draw(model, s, seed=s + len(model))
                path = os.path.join(tmp, f"{model}-{s}.txt")
                with open(path, "w") as f:
                    f.write("\n".join(f"{v:.17g}" for v in x) + "\n")
                ours, theirs = [], []
                run_scipy = args.scipy_max == 0 or s <= args.scipy_max
                for _ in range(args.repeats):
                    r = ostrevy_fit(args.program, model, path)
                    if r is not None:
                        ours.append(r)
                    if run_scipy:
                        t0 = time.process_time()
                        scipy_fit(model, x)
                        theirs.append(time.process_time() - t0)
                ms = lambda v: f"{1e3 * v:9.2f}"
                if ours:
                    search = statistics.median(r[0] for r in ours)
                    best = statistics.median(r[1] for r in ours)
                    total = statistics.median(r[2] for r in ours)
                    cols = f"{ms(search)} {ms(best)} {ms(total)}"
                else:
                    total = None
                    cols = f"{'failed':>9} {'':>9} {'':>9}"
                if theirs:
                    sp = statistics.median(theirs)
                    ratio = f"{sp / total:14.2f}" if total else f"{'':>14}"
                    cols += f" {1e3 * sp:10.2f} {ratio}"
                else:
                    cols += f" {'-':>10} {'':>14}"
                print(f"{model:<18} {s:>8} {cols}", flush=True)
    print(f"load average at end: {loadavg()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
