"""The README's Python examples, run as they are written."""

import contextlib
import doctest
import re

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
    for row in table.itertuples():
        if row.file.endswith("task-durations.txt"):
            assert row.error == "Parameter B should be strictly larger than X(s)"
            assert pd.isna(row.m)
        else:
            alone = ostrevy.fit_file(row.file, model="tsp")
            assert row.error == "" and (row.m, row.n1, row.loglik) == (alone.m, alone.n1, alone.loglik)
    assert "task-durations" in capsys.readouterr().out
