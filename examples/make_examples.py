#!/usr/bin/env python3
"""Writes the example ordered data files of this folder.

Each file is a sample drawn from a two-sided power (TSP) distribution with a
fixed seed, sorted ascending, one value per line."""
import random
from pathlib import Path


def tsp_quantile(u, a, m, b, n):
    # Inverse of the TSP distribution function on [a, b] with mode m, power n.
    t = (m - a) / (b - a)
    if u <= t:
        z = t * (u / t) ** (1.0 / n)
    else:
        z = 1.0 - (1.0 - t) * ((1.0 - u) / (1.0 - t)) ** (1.0 / n)
    return a + (b - a) * z


def write(name, count, a, m, b, n, decimals, seed):
    rng = random.Random(seed)
    values = sorted(round(tsp_quantile(rng.random(), a, m, b, n), decimals) for _ in range(count))
    lo, hi = a + 10 ** -decimals, b - 10 ** -decimals
    values = [min(max(v, lo), hi) for v in values]  # strictly inside (a, b)
    text = "".join(f"{v:.{decimals}f}\n" for v in values)
    Path(__file__).with_name(name).write_text(text)


write("symmetric.txt", 200, 0.0, 0.5, 1.0, 3.0, 4, 11)
write("skewed-left.txt", 150, 0.0, 0.8, 1.0, 2.5, 4, 12)
write("skewed-right.txt", 120, 0.0, 0.15, 1.0, 4.0, 4, 13)
write("task-durations.txt", 80, 20.0, 30.0, 60.0, 2.0, 2, 14)
