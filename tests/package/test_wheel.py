"""The wheel: `python3 -m build --no-isolation --wheel` on a copy of the
source (setuptools driving the CMake build), installed into a fresh virtual
environment without the network, and imported there. It compiles the module
afresh, so it is slow: its ctest label `slow` lets `ctest -LE slow` skip it."""

import os
import pathlib
import shutil
import subprocess
import sys
import zipfile

SOURCE_DIR = pathlib.Path(os.environ["OSTREVY_SOURCE_DIR"])
VERSION = os.environ["OSTREVY_VERSION"]


def run(args, **options):
    done = subprocess.run(args, capture_output=True, text=True, timeout=1500, **options)
    assert done.returncode == 0, f"{args}\n{done.stdout[-3000:]}\n{done.stderr[-3000:]}"
    return done


def test_wheel_builds_installs_into_a_venv_and_imports(tmp_path):
    source = tmp_path / "source"
    shutil.copytree(SOURCE_DIR, source, ignore=shutil.ignore_patterns(
        "build*", ".git", "dist", "*.egg-info", "__pycache__", ".cache"))
    # The compiler cache sees paths relative to the copy, so a second run reuses the first's objects.
    env = {**os.environ, "CCACHE_BASEDIR": str(source), "CMAKE_BUILD_PARALLEL_LEVEL": "2"}
    env.pop("PYTHONPATH", None)
    run([sys.executable, "-m", "build", "--no-isolation", "--wheel", "--outdir", str(tmp_path / "dist")],
        cwd=source, env=env)
    wheel = tmp_path / "dist" / f"ostrevy-{VERSION}-cp3{sys.version_info.minor}-cp3{sys.version_info.minor}-linux_x86_64.whl"
    names = zipfile.ZipFile(wheel).namelist()
    assert "ostrevy.pyi" in names and any(n.startswith("ostrevy.cpython-") and n.endswith(".so") for n in names)
    assert not any(n.startswith(("app/", "cli/", "tests/")) for n in names), names

    venv = tmp_path / "venv"
    run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)])
    python = venv / "bin" / "python"
    # numpy comes from the system's site-packages; nothing from the network.
    run([python, "-m", "pip", "install", "--no-index", "--disable-pip-version-check", str(wheel)], env=env)
    shown = run([python, "-c", "import ostrevy, sys; print(ostrevy.__file__); print(ostrevy.__version__); "
                 "print(ostrevy.fit([0.9, 0.2, 0.5], a=0, m=0.5, b=1).m)"], env=env, cwd=tmp_path)
    where, version, m = shown.stdout.split()
    assert pathlib.Path(where).is_relative_to(venv) and version == VERSION and float(m) == 0.9
    assert (pathlib.Path(where).parent / "ostrevy.pyi").is_file()
    listed = run([python, "-m", "pip", "show", "ostrevy"], env=env).stdout
    assert f"Version: {VERSION}" in listed and "numpy" in listed
