"""The Debian package: made by CPack from the build tree, its files and
control fields, lintian and appstreamcli on it, and the programs and the
module run from the unpacked package without installing it."""

import os
import pathlib
import re
import shutil
import subprocess
import sys

import pytest

BUILD_DIR = pathlib.Path(os.environ["OSTREVY_BUILD_DIR"])
SOURCE_DIR = pathlib.Path(os.environ["OSTREVY_SOURCE_DIR"])
VERSION = os.environ["OSTREVY_VERSION"]
DIST_PACKAGES = "usr/lib/python3/dist-packages"


def run(args, **options):
    return subprocess.run(args, capture_output=True, text=True, timeout=300, **options)


@pytest.fixture(scope="module")
def package(tmp_path_factory):
    """The package made into a directory of its own, and where it is unpacked."""
    out = tmp_path_factory.mktemp("package")
    made = run(["cpack", "-G", "DEB", "-B", str(out), "--config", str(BUILD_DIR / "CPackConfig.cmake")])
    assert made.returncode == 0, made.stdout + made.stderr
    deb = out / f"ostrevy_{VERSION}_amd64.deb"
    assert deb.is_file(), sorted(p.name for p in out.iterdir())
    root = out / "root"
    assert run(["dpkg-deb", "-x", str(deb), str(root)]).returncode == 0
    return deb, root


def test_contents(package):
    deb, _ = package
    listing = run(["dpkg-deb", "-c", str(deb)]).stdout
    files = {line.split()[-1].removeprefix(".") for line in listing.splitlines() if not line.startswith("d")}
    python_module = f"/{DIST_PACKAGES}/ostrevy.cpython-3{sys.version_info.minor}-x86_64-linux-gnu.so"
    for path in ["/usr/bin/ostrevy", "/usr/bin/ostrevy-fit", python_module, f"/{DIST_PACKAGES}/ostrevy.pyi",
                 "/usr/share/applications/ostrevy.desktop", "/usr/share/icons/hicolor/scalable/apps/ostrevy.svg",
                 "/usr/share/metainfo/org.ostrevy.Ostrevy.metainfo.xml", "/usr/share/man/man1/ostrevy.1.gz",
                 "/usr/share/man/man1/ostrevy-fit.1.gz", "/usr/share/bash-completion/completions/ostrevy-fit",
                 "/usr/share/doc/ostrevy/copyright", "/usr/share/doc/ostrevy/changelog.gz"]:
        assert path in files, path
    # Nothing of the build's tests or benchmarks, nothing outside /usr.
    assert all(f.startswith("/usr/") for f in files)
    assert not any("test" in f or "bench" in f or "gtest" in f for f in files), files


def test_control_fields(package):
    deb, _ = package
    fields = dict(line.split(": ", 1) for line in run(["dpkg-deb", "-f", str(deb)]).stdout.splitlines()
                  if ": " in line and not line.startswith(" "))
    assert (fields["Package"], fields["Version"], fields["Architecture"]) == ("ostrevy", VERSION, "amd64")
    assert fields["Section"] == "science" and fields["Maintainer"]
    depends = [d.strip().split(" ")[0] for d in fields["Depends"].split(",")]
    # The libraries found by dpkg-shlibdeps, and what no library link names.
    for name in ("libc6", "libstdc++6", "libqt6core6", "libqt6widgets6", "libqt6charts6", "libqt6svg6",
                 "python3", "python3-numpy", "qt6-qpa-plugins"):
        assert name in depends, (name, fields["Depends"])
    assert f"python3 (>= 3.{sys.version_info.minor})" in fields["Depends"]


@pytest.mark.skipif(shutil.which("lintian") is None, reason="lintian is not installed (scripts/deps.sh)")
def test_lintian_finds_no_errors_or_warnings(package):
    deb, _ = package
    checked = run(["lintian", "--fail-on", "error,warning", str(deb)])
    assert checked.returncode == 0, checked.stdout + checked.stderr


def test_metadata_and_desktop_entry_validate(package):
    _, root = package
    metainfo = root / "usr/share/metainfo/org.ostrevy.Ostrevy.metainfo.xml"
    checked = run(["appstreamcli", "validate", "--no-net", "--explain", str(metainfo)])
    assert checked.returncode == 0 and "Validation was successful" in checked.stdout, checked.stdout
    assert f'version="{VERSION}"' in metainfo.read_text()
    checked = run(["desktop-file-validate", str(root / "usr/share/applications/ostrevy.desktop")])
    assert checked.returncode == 0 and checked.stdout == "", checked.stdout
    for page in ("ostrevy.1.gz", "ostrevy-fit.1.gz"):
        shown = run(["man", "--warnings", "-l", "-Tutf8", str(root / "usr/share/man/man1" / page)],
                    env={**os.environ, "MANROFFSEQ": "", "LC_ALL": "C.UTF-8"})
        assert shown.returncode == 0 and shown.stderr == "", (page, shown.stderr)
        text = re.sub(".\x08", "", shown.stdout)  # no overstruck bold
        assert "NAME" in text and "SEE ALSO" in text and VERSION in text


def test_the_unpacked_programs_and_module_run(package):
    _, root = package
    bin_dir = root / "usr/bin"
    shown = run([str(bin_dir / "ostrevy"), "--version"], env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})
    assert shown.returncode == 0 and shown.stdout.strip() == f"Ostrevy {VERSION}", shown
    example = SOURCE_DIR / "examples" / "symmetric.txt"
    fitted = run([str(bin_dir / "ostrevy-fit"), "--model", "tsp", str(example)])
    built = run([str(BUILD_DIR / "cli" / "ostrevy-fit"), "--model", "tsp", str(example)])
    assert fitted.returncode == 0 and fitted.stdout == built.stdout and "Parameter M" in fitted.stdout
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    imported = run(["/usr/bin/python3", "-c", "import ostrevy; print(ostrevy.__file__, ostrevy.__version__); "
                    "print(ostrevy.fit([0.9, 0.2, 0.5]).dist.mean())"],
                   env={**env, "PYTHONPATH": str(root / DIST_PACKAGES), "PYTHONNOUSERSITE": "1"})
    assert imported.returncode == 0, imported.stderr
    where, version = imported.stdout.split("\n")[0].split(" ")
    assert where.startswith(str(root / DIST_PACKAGES)) and version == VERSION


def _can_install():
    """Installing needs root, apt, and no ostrevy package already there (which
    the test would replace and then remove)."""
    if os.geteuid() != 0 or shutil.which("apt-get") is None:
        return False
    return run(["dpkg-query", "-W", "ostrevy"]).returncode != 0


@pytest.mark.skipif(not _can_install(), reason="needs root, apt-get and no ostrevy package installed")
def test_installed_with_apt_the_three_commands_run(package, tmp_path):
    deb, _ = package
    lock = ["-o", "DPkg::Lock::Timeout=300"]
    installed = run(["apt-get", "install", "-y", *lock, str(deb)],
                    env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})
    try:
        assert installed.returncode == 0, installed.stdout + installed.stderr
        # As a user would run them: from the PATH, outside the source and build trees.
        env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
        env.update(PATH="/usr/bin:/bin", QT_QPA_PLATFORM="offscreen", PYTHONNOUSERSITE="1")
        shown = run(["ostrevy", "--version"], env=env, cwd=tmp_path)
        assert shown.returncode == 0 and shown.stdout.strip() == f"Ostrevy {VERSION}", shown
        example = SOURCE_DIR / "examples" / "symmetric.txt"
        fitted = run(["ostrevy-fit", "--model", "tsp", str(example)], env=env, cwd=tmp_path)
        built = run([str(BUILD_DIR / "cli" / "ostrevy-fit"), "--model", "tsp", str(example)])
        assert fitted.returncode == 0 and fitted.stdout == built.stdout, fitted.stderr
        imported = run(["python3", "-c", "import ostrevy; print(ostrevy.__file__, ostrevy.__version__)"],
                       env=env, cwd=tmp_path)
        assert imported.returncode == 0, imported.stderr
        where, version = imported.stdout.split()
        assert where.startswith(f"/{DIST_PACKAGES}/") and version == VERSION
    finally:
        removed = run(["apt-get", "purge", "-y", *lock, "ostrevy"],
                      env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})
    assert removed.returncode == 0 and not pathlib.Path("/usr/bin/ostrevy-fit").exists(), removed.stderr


@pytest.mark.skipif(not pathlib.Path("/usr/share/bash-completion/bash_completion").is_file(),
                    reason="bash-completion is not installed (scripts/deps.sh)")
def test_bash_completion(package):
    _, root = package
    script = root / "usr/share/bash-completion/completions/ostrevy-fit"

    def complete(*words):
        line = " ".join(("ostrevy-fit",) + words)
        shell = (f"source /usr/share/bash-completion/bash_completion; source {script}; "
                 f"COMP_LINE='{line}'; COMP_POINT=${{#COMP_LINE}}; "
                 f"COMP_WORDS=(ostrevy-fit {' '.join(words)}); COMP_CWORD={len(words)}; "
                 f"_ostrevy_fit ostrevy-fit '{words[-1]}' '{words[-2] if len(words) > 1 else 'ostrevy-fit'}'; "
                 "printf '%s\\n' \"${COMPREPLY[@]}\"")
        done = run(["bash", "-c", shell], env={**os.environ, "PATH": f"{root / 'usr/bin'}:{os.environ['PATH']}"},
                   cwd=SOURCE_DIR / "examples")
        assert done.returncode == 0, done.stderr
        return sorted(filter(None, done.stdout.split("\n")))

    assert complete("--mo") == ["--model"]
    assert {"--compare", "--json", "--summary", "--support"} <= set(complete("--"))
    assert complete("--model", "t") == ["triangular", "tsp"]
    assert complete("--support", "") == ["estimate", "fixed"]
    assert "symmetric.txt" in complete("--model", "tsp", "s")
