"""The README's Python examples, run as they are written."""

import contextlib
import doctest
import pickle
import re
import subprocess
import sys

import dask
import pandas as pd
import pytest

import ostrevy
from conftest import SOURCE_DIR

README = (SOURCE_DIR / "README.md").read_text()


def test_interactive_example():
    failures, tried = doctest.testfile(str(SOURCE_DIR / "README.md"), module_relative=False, verbose=False)
    assert tried > 0 and failures == 0


def dask_example():
    section = README[README.index("### Scaling out with Dask"):]
    return re.search(r"```python\n(.*?)```", section, re.S).group(1)


@pytest.mark.parametrize("scheduler", [None, "processes"])
def test_dask_example(monkeypatch, capsys, scheduler):
    monkeypatch.chdir(SOURCE_DIR)
    namespace = {"__name__": "__main__"}
    # No scheduler set: Dask's default local one, its threads.
    with dask.config.set(scheduler=scheduler) if scheduler else contextlib.nullcontext():
        exec(compile(dask_example(), "README.md", "exec"), namespace)
    table = namespace["table"]
    assert list(table["file"]) == ["examples/skewed-left.txt", "examples/skewed-right.txt",
                                   "examples/symmetric.txt", "examples/task-durations.txt"]
    # Every file fits from the data's start, task-durations.txt on [20, 60] too.
    for row in table.itertuples():
        alone = ostrevy.fit_file(row.file, model="tsp")
        assert row.error == "" and (row.m, row.n1, row.loglik) == (alone.m, alone.n1, alone.loglik)
    assert "task-durations" in capsys.readouterr().out


def test_dask_cluster_example(tmp_path):
    """The cluster example run as a script (its worker processes start the
    way a user's would), with two workers and a time limit; the results it
    gathered come back here pickled and equal the fits made here."""
    section = README[README.index("### On a Dask cluster"):]
    example = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    script = tmp_path / "cluster_example.py"
    out = tmp_path / "gathered.pickle"
    script.write_text(example + "\n    import pickle\n"
                      f"    pickle.dump((paths, results, table), open({str(out)!r}, 'wb'))\n")
    done = subprocess.run([sys.executable, str(script)], cwd=SOURCE_DIR, capture_output=True, text=True,
                          timeout=240)
    assert done.returncode == 0, done.stderr[-3000:]
    paths, results, table = pickle.loads(out.read_bytes())
    assert paths == ["examples/skewed-left.txt", "examples/skewed-right.txt", "examples/symmetric.txt",
                     "examples/task-durations.txt"]
    for path, result in zip(paths, results):
        assert isinstance(result, ostrevy.FitResult)
        assert result == ostrevy.fit_file(str(SOURCE_DIR / path), model="tsp")
    assert list(table["dist"]) == [r.dist for r in results]
    assert "task-durations" in done.stdout
