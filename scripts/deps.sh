#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
set -euo pipefail
# Qt Charts needs the Qt OpenGL development files, which Debian only recommends;
# Qt Gui looks for XKB at configure time (a warning without it).
# desktop-file-utils checks the desktop entry in the tests; xvfb (xvfb-run, with
# xauth) is the display the README's screenshots are taken on.
# poppler-utils (pdftoppm) renders the report's PDF pages in its test.
# The sanitizer step builds with Clang; libclang-rt-dev holds its sanitizer
# and libFuzzer libraries, llvm its symbolizer (reports with function names
# and lines).
# The Debian package is made by CPack (dpkg-dev's dpkg-shlibdeps, file) and
# checked with lintian, appstreamcli, man and bash-completion; the wheel is
# built by python3-build with setuptools and wheel and installed into a
# python3-venv; Dask's distributed scheduler (python3-distributed) runs the
# README's cluster example.
PACKAGES=(build-essential cmake ninja-build pkg-config
          qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-charts-dev libqt6opengl6-dev libgl-dev qt6-svg-dev
          libxkbcommon-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          fonts-liberation fonts-dejavu-core locales desktop-file-utils
          xvfb xauth poppler-utils
          pybind11-dev python3-dev python3-numpy python3-pandas python3-dask python3-pytest python3-scipy
          clang libclang-rt-dev llvm
          dpkg-dev file lintian appstream bash-completion man-db
          python3-setuptools python3-build python3-venv python3-wheel python3-distributed)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
