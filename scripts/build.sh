#!/usr/bin/env bash
# Configures and builds everything into build/ with CMake and Ninja.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
