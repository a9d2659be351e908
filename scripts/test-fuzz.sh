#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one for a bounded time, starting
# from its seed corpus in fuzz/corpus/. A crash, a sanitizer report, a broken
# property or a hang fails the script; the input that did it is left in
# build-fuzz/findings/.
# Usage: scripts/test-fuzz.sh [SECONDS_PER_TARGET]   (default 30)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
"$root/scripts/setup.sh" reliability

build="$root/build-fuzz"
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" -j 2

export ASAN_OPTIONS="abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer-14 || true)"
rm -rf "$build/findings" "$build/corpus"
mkdir -p "$build/findings"

failed=()
passed=0
for binary in "$build"/fuzz_*; do
  target="${binary##*/fuzz_}"
  seeds="$root/fuzz/corpus/$target"
  work="$build/corpus/$target"   # what the run finds is kept apart from the seeds
  mkdir -p "$work"
  log="$build/findings/$target.log"
  if "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$target-" "$work" "$seeds" >"$log" 2>&1; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    echo "fuzz: $target: ${runs:-?} executions in ${seconds} s, no finding"
    passed=$((passed + 1))
  else
    echo "fuzz: $target: FINDING, see $log" >&2
    tail -n 40 "$log" >&2
    failed+=("$target")
  fi
done
echo "fuzz: $passed passed, ${#failed[@]} failed"
[[ ${#failed[@]} -eq 0 ]] || { echo "fuzz: findings in ${failed[*]}" >&2; exit 1; }
