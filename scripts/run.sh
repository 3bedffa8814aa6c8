#!/usr/bin/env bash
# Builds the program and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
if [ -x build/app/ostrevy ]; then
  exec build/app/ostrevy "$@"
fi
echo "The window is not built yet; the core library and tests are in build/."
