import os
import pathlib

import pytest

SOURCE_DIR = pathlib.Path(os.environ.get("OSTREVY_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
EXAMPLES = SOURCE_DIR / "examples"

# The example files with the starting solution the README gives for each.
EXAMPLE_STARTS = {
    "symmetric.txt": dict(a=0, m=0.5, b=1),
    "skewed-left.txt": dict(a=0, m=0.5, b=1),
    "skewed-right.txt": dict(a=0, m=0.5, b=1),
    "task-durations.txt": dict(a=20, m=30, b=60),
}


@pytest.fixture
def source_dir():
    return SOURCE_DIR
