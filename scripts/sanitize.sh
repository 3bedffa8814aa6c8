#!/usr/bin/env bash
# The sanitizer step of the test command (scripts/test.sh runs it after the
# ordinary tests). Builds the core, CLI and GUI tests with Clang and
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer (halting on
# the first error) into build-asan/, runs them, then fuzzes the data file
# reader, the number parser and the Estimate command for about a minute.
#
# Run just this step:       bash scripts/sanitize.sh
# Seconds per fuzz target:  OSTREVY_FUZZ_SECONDS=N bash scripts/sanitize.sh (default 20, 0 skips fuzzing)
# Tests labelled "python" are left out: the interpreter is not built with the
# sanitizers. Leaks inside Qt's own libraries are suppressed by
# tests/sanitizer/lsan.supp, which names them; nothing else is.
#
# A fuzz target that fails leaves its input in build-asan/fuzz/; keep it as
# tests/fuzz/regressions/TARGET/NAME, where the ordinary tests replay it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export QT_QPA_PLATFORM=offscreen

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# The fuzzers learn from the coverage of every library they call.
coverage="-fsanitize=fuzzer-no-link"
cmake -S . -B build-asan -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DCMAKE_CXX_FLAGS="$sanitizers $coverage" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" \
  -DOSTREVY_BUILD_BENCH=OFF -DOSTREVY_BUILD_PYTHON=OFF -DOSTREVY_BUILD_FUZZ=ON
nice -n 10 cmake --build build-asan
ctest --test-dir build-asan --output-on-failure --label-exclude python --timeout 1200

seconds=${OSTREVY_FUZZ_SECONDS:-20}
if [ "$seconds" -gt 0 ]; then
  for target in reader parser estimate; do
    work=build-asan/fuzz/$target
    mkdir -p "$work/corpus"
    # The fuzzer's own corpus first (new inputs go there), then the kept ones.
    inputs=("$work/corpus")
    for kept in tests/fuzz/corpus/$target tests/fuzz/regressions/$target; do
      [ -d "$kept" ] && inputs+=("$kept")
    done
    echo "Fuzzing the $target for $seconds s"
    build-asan/tests/fuzz/fuzz_$target -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/" "${inputs[@]}" 2>"$work/log" ||
      { tail -n 60 "$work/log"; echo "The $target fuzz target failed; its input is in $work/" >&2; exit 1; }
    grep -E '^stat::(number_of_executed_units|new_units_added)' "$work/log" || true
  done
fi
