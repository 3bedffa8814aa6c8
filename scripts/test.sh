#!/usr/bin/env bash
# Builds everything and runs every test (GUI tests run offscreen), then the
# sanitizer step (scripts/sanitize.sh: the tests again under AddressSanitizer
# and UndefinedBehaviorSanitizer, and a short fuzzing run).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --timeout 600
bash scripts/sanitize.sh
