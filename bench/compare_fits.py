#!/usr/bin/env python3
"""Two builds of ostrevy-fit on the same samples, bounds estimated, results diffed.

Draws samples of several shapes and sizes (seeded, standard library only),
writes each as one value a line with 21 significant digits, runs both
programs with ``--json --support estimate --model M --start data`` (and
``--large`` above 10000 values) and compares their whole outputs (full
precision values, messages and faults alike). Prints one line per mismatch
and a summary; the exit status is 1 when any output differs.

    python3 bench/compare_fits.py --reference OLD/ostrevy-fit \\
        [--program build/cli/ostrevy-fit] [--sizes 300,1000,3000,10000]
        [--seeds 3] [--models tsp,triangular] [--jobs 8]
"""
import argparse
import concurrent.futures
import math
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def tsp_quantile(y, m, n):
    """Quantile of the TSP distribution on [0, 1] with mode m and power n."""
    if y <= m:
        return m * (y / m) ** (1 / n)
    return 1 - (1 - m) * ((1 - y) / (1 - m)) ** (1 / n)


def draw(shape, s, rng):
    centred = lambda: rng.random() - 0.5
    if shape == "triangular":
        return [rng.triangular(0.1, 0.9, 0.35) for _ in range(s)]
    if shape == "beta23":
        return [rng.betavariate(2, 3) for _ in range(s)]
    if shape == "uniform":
        return [0.2 + 0.6 * rng.random() for _ in range(s)]
    if shape == "skewed":
        return [0.01 + 0.98 * tsp_quantile(rng.random(), 0.08, 3.5) for _ in range(s)]
    if shape == "tsp":
        return [0.01 + 0.98 * tsp_quantile(rng.random(), 0.6, 1.4) for _ in range(s)]
    if shape == "heavy-ties":
        return [round(rng.betavariate(2, 3), 2) for _ in range(s)]
    if shape == "half-in-cluster":
        z = [0.01 + 0.98 * tsp_quantile(rng.random(), 0.3, 3) for _ in range(s - s // 2)]
        return z + [0.5 + centred() * 1e-12 for _ in range(s // 2)]
    if shape == "pairs":
        z = []
        for _ in range((s + 1) // 2):
            v = 0.01 + 0.98 * tsp_quantile(rng.random(), 0.3, 3)
            z += [v + centred() * 1e-13, v + centred() * 1e-13]
        return z[:s]
    if shape == "small-clusters":
        z = []
        for _ in range((s + 15) // 16):
            v = 0.01 + 0.98 * tsp_quantile(rng.random(), 0.3, 3)
            z += [v + centred() * 1e-9 for _ in range(16)]
        return z[:s]
    if shape == "piled-at-top":
        z = [0.89 * (0.01 + 0.98 * tsp_quantile(rng.random(), 0.3, 3)) for _ in range(s // 10)]
        return z + [0.9 - (centred() + 0.5) * 1e-15 for _ in range(s - s // 10)]
    raise ValueError(shape)


SHAPES = ["triangular", "beta23", "uniform", "skewed", "tsp", "heavy-ties", "half-in-cluster", "pairs",
          "small-clusters", "piled-at-top"]


def run(program, model, path, large):
    args = [program, "--json", "--support", "estimate", "--model", model, "--start", "data"]
    if large:
        args.append("--large")
    p = subprocess.run(args + [path], capture_output=True, text=True)
    return f"status {p.returncode}\n{p.stdout}{p.stderr}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--reference", required=True)
    ap.add_argument("--program", default=os.path.join(HERE, "..", "build", "cli", "ostrevy-fit"))
    ap.add_argument("--sizes", default="300,1000,3000,10000")
    ap.add_argument("--seeds", type=int, default=3)
    ap.add_argument("--shapes", default=",".join(SHAPES))
    ap.add_argument("--models", default="tsp,triangular")
    ap.add_argument("--jobs", type=int, default=8)
    opts = ap.parse_args()

    work = tempfile.mkdtemp(prefix="compare_fits_")
    cases = []
    for shape in opts.shapes.split(","):
        for s in (int(x) for x in opts.sizes.split(",")):
            for seed in range(opts.seeds):
                rng = random.Random(f"{shape}-{s}-{seed}")
                path = os.path.join(work, f"{shape}-{s}-{seed}.txt")
                with open(path, "w") as f:
                    f.writelines(f"{v:.20e}\n" for v in sorted(draw(shape, s, rng)))
                for model in opts.models.split(","):
                    cases.append((path, model, s > 10000))

    def both(case):
        path, model, large = case
        return case, run(opts.reference, model, path, large), run(opts.program, model, path, large)

    differ = 0
    with concurrent.futures.ThreadPoolExecutor(opts.jobs) as pool:
        for (path, model, _), old, new in pool.map(both, cases):
            if old != new:
                differ += 1
                print(f"DIFFERS {model} {os.path.basename(path)}\n--- reference\n{old}--- program\n{new}")
    print(f"{len(cases)} fits compared, {differ} differ (samples in {work})")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
