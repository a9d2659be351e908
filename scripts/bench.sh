#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ (Release) and runs them: the micro-benchmarks
# of the hot paths, then the application's window and a bare Qt program of the same
# widgets (the baseline) alternately in one run, and prints each figure with its ratio
# to the baseline. Nothing here passes or fails on a figure.
# Usage: scripts/bench.sh [--seconds S] [--repeats N] [--startups N] [--quick] [--x11]
#   --seconds   length of each CPU run after the first paint (default 30)
#   --repeats   runs of each CPU scenario per program, alternating (default 3)
#   --startups  start-ups per program, alternating (default 10)
#   --quick     3 s runs, 1 repeat, 3 start-ups, micro-benchmarks briefly
#   --x11       run under Xvfb instead of the offscreen platform
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
x11=0
for arg in "$@"; do [[ "$arg" == --x11 ]] && x11=1; done
if [[ $x11 == 1 ]]; then "$root/scripts/setup.sh" bench profile; else "$root/scripts/setup.sh" bench; fi

build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAPRIX_BUILD_BENCHMARKS=ON \
  -DZAPRIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target zaprix_micro_bench zaprix_bench_app zaprix_bench_baseline

micro=(--benchmark_min_time=0.5)
for arg in "$@"; do [[ "$arg" == --quick ]] && micro=(--benchmark_min_time=0.01); done

if [[ $x11 == 1 ]]; then
  export QT_QPA_PLATFORM=xcb
  run=(xvfb-run -a -s "-screen 0 1280x1024x24")
else
  export QT_QPA_PLATFORM=offscreen
  run=()
fi
echo "== micro-benchmarks"
"${run[@]}" "$build/bench/zaprix_micro_bench" "${micro[@]}" 2>/dev/null
echo "== whole process ($QT_QPA_PLATFORM)"
"${run[@]}" python3 "$root/scripts/bench_compare.py" "$build/bench/zaprix_bench_app" \
  "$build/bench/zaprix_bench_baseline" "$@"
