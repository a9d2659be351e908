#!/usr/bin/env bash
# Builds the whole suite with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ and runs every test there. Any report stops the test that made it.
# Nothing of the project's own code is suppressed, and leak detection stays on.
# Usage: scripts/test-sanitizers.sh [JOBS]   (compile jobs, default 2: the
# instrumented build needs much memory per job)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${1:-2}"
"$root/scripts/setup.sh"

build="$root/build-asan"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# -O1 keeps the instrumented tests quick without optimising checks away, -g gives
# the reports their lines. No build type: this is the build that CI checks the
# default build type (no CMAKE_BUILD_TYPE) with, beside the Release build of test.sh.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= \
  -DCMAKE_CXX_FLAGS="$sanitize -O1 -g" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
