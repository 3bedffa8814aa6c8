#!/usr/bin/env python3
"""Peak memory and CPU time of one fit of a large sample, per model choice.

Each choice runs in a process of its own, so its peak (max RSS) is its own:

- ostrevy-fit: ``/usr/bin/time -f '%U %M' ostrevy-fit --large --json
  [--support estimate] --model M FILE``, reading the file and the best-fit
  analysis that follows the estimate included;
- the Python module: ``ostrevy.fit(x, model=M, bounds=B, a=0, b=1)`` on a
  numpy array of the file's values, the process's ``ru_maxrss`` after the fit
  (the interpreter, numpy and the array included) and its CPU time.

Peaks are in MB of 10^6 bytes (max RSS is counted in KiB).

With no FILE a sorted sample of SIZE values on (0.01, 0.99) is drawn (seeded)
and written with 17 significant digits. A digest of each run's output (the
JSON fields and the messages; the result's values for Python) is printed, so
two builds' runs can be compared for bit-for-bit equal results.

    /usr/bin/python3 bench/peak_memory.py [--program build/cli/ostrevy-fit]
        [--python build/python] [--file FILE | --size 1000000]
        [--choices triangular,tsp,gtsp,utsp,triangular-bounds,tsp-bounds]
        [--no-python] [--no-cli]
"""
import argparse
import hashlib
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
CHOICES = ["triangular", "tsp", "gtsp", "utsp", "triangular-bounds", "tsp-bounds"]

PYTHON_FIT = r"""
import resource, sys, time
import numpy as np
sys.path.insert(0, sys.argv[1])
import ostrevy
x = np.fromfile(sys.argv[2], sep="\n")
model, bounds = sys.argv[3], sys.argv[4]
t0 = time.process_time()
r = ostrevy.fit(x, model=model, bounds=bounds, a=0, b=1)
t1 = time.process_time()
best = r.best.as_dict() if r.best is not None else None
print(repr((r.as_dict(), r.texts, r.messages, r.notices, best)))
print(f"{t1 - t0:.2f} {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss}")
"""


def digest(text):
    return hashlib.sha256(text.encode()).hexdigest()[:12]


def split_choice(choice):
    if choice.endswith("-bounds"):
        return choice[: -len("-bounds")], "estimate"
    return choice, "fixed"


def run_cli(program, path, choice):
    model, support = split_choice(choice)
    command = ["/usr/bin/time", "-f", "%U %M", program, "--large", "--json", "--support", support,
               "--model", model, path]
    done = subprocess.run(command, capture_output=True, text=True)
    lines = done.stderr.rstrip("\n").split("\n")
    cpu, peak = lines[-1].split()
    messages = "\n".join(lines[:-1])
    return float(cpu), int(peak) * 1024 / 1e6, digest(done.stdout + "\n--\n" + messages + f"\n{done.returncode}")


def run_python(module_dir, path, choice):
    model, bounds = split_choice(choice)
    done = subprocess.run([sys.executable, "-c", PYTHON_FIT, module_dir, path, model, bounds],
                          capture_output=True, text=True)
    if done.returncode != 0:
        return float("nan"), float("nan"), "failed: " + done.stderr.strip().splitlines()[-1]
    result, figures = done.stdout.rstrip("\n").rsplit("\n", 1)
    cpu, peak = figures.split()
    return float(cpu), int(peak) * 1024 / 1e6, digest(result)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "cli", "ostrevy-fit"))
    parser.add_argument("--python", default=os.path.join(ROOT, "build", "python"))
    parser.add_argument("--file")
    parser.add_argument("--size", type=int, default=1000000)
    parser.add_argument("--choices", default=",".join(CHOICES))
    parser.add_argument("--no-python", action="store_true")
    parser.add_argument("--no-cli", action="store_true")
    args = parser.parse_args()
    choices = args.choices.split(",")
    for choice in choices:
        if choice not in CHOICES:
            parser.error(f"unknown choice {choice}")

    path = args.file
    if path is None:
        import numpy as np
        rng = np.random.default_rng(20261215)
        x = np.sort(0.01 + 0.98 * rng.beta(2.0, 3.0, args.size))
        handle, path = tempfile.mkstemp(suffix=".txt")
        with os.fdopen(handle, "w") as out:
            out.write("\n".join(f"{v:.17g}" for v in x) + "\n")
    print(f"# {os.popen('uptime').read().strip()}")
    print("| door | choice | CPU time | peak | output digest |")
    print("|---|---|---|---|---|")
    for choice in choices:
        if not args.no_cli:
            cpu, peak, text = run_cli(os.path.abspath(args.program), path, choice)
            print(f"| ostrevy-fit | {choice} | {cpu:.2f} s | {peak:.0f} MB | {text} |", flush=True)
        if not args.no_python:
            cpu, peak, text = run_python(os.path.abspath(args.python), path, choice)
            print(f"| python | {choice} | {cpu:.2f} s | {peak:.0f} MB | {text} |", flush=True)
    print(f"# {os.popen('uptime').read().strip()}")
    if args.file is None:
        os.unlink(path)


if __name__ == "__main__":
    main()
