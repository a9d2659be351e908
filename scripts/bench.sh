#!/usr/bin/env bash
# Builds the benchmarks in build-bench/ (Release) and runs them: the micro-benchmarks
# of the hot paths, then the application's window and a bare Qt program of the same
# widgets (the baseline) alternately in one run, and prints each figure with its ratio
# to the baseline. Nothing here passes or fails on a figure.
# Start-up is also counted in instructions under callgrind, and the time from a
# board's plug to the window's first request to it is measured in the VM of
# scripts/test-linux-vm.sh, on uhid boards (the kernel here has no uhid).
# Usage: scripts/bench.sh [--seconds S] [--repeats N] [--startups N] [--quick] [--x11] [--no-vm]
#   --seconds   length of each CPU run after the first paint (default 30)
#   --repeats   runs of each CPU scenario per program, alternating (default 3)
#   --startups  start-ups per program, alternating (default 10)
#   --quick     3 s runs, 1 repeat, 3 start-ups, micro-benchmarks briefly
#   --x11       run under Xvfb instead of the offscreen platform
#   --no-vm     leave out the plug-to-open latency (it boots the VM, some 30 s)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
x11=0
vm=1
compare=()
for arg in "$@"; do
  case "$arg" in
    --x11) x11=1; compare+=("$arg") ;;
    --no-vm) vm=0 ;;
    *) compare+=("$arg") ;;
  esac
done
"$root/scripts/setup.sh" bench profile

build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAPRIX_BUILD_BENCHMARKS=ON \
  -DZAPRIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target zaprix_micro_bench zaprix_bench_app zaprix_bench_baseline

micro=(--benchmark_min_time=0.5)
for arg in "${compare[@]}"; do [[ "$arg" == --quick ]] && micro=(--benchmark_min_time=0.01); done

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
  "$build/bench/zaprix_bench_baseline" "${compare[@]}"

if [[ $vm == 1 ]]; then
  echo "== plug to open (VM, uhid boards, medians of 5 plugs)"
  # The VM test's own build tree, where it keeps the kernel it downloaded.
  vm_build="$root/build"
  if ZAPRIX_VM_FILTER='PlugToOpen.*' "$root/scripts/test-linux-vm.sh" "$vm_build" >"$build/vm-bench.log" 2>&1; then
    figures="$(grep -a '^ZAPRIX-VM-FIGURE:' "$vm_build/vm-console.log" | tail -n 1)"
    value() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" <<<"$figures"; }
    echo "| figure | time |"
    echo "|---|---|"
    echo "| UHID_CREATE2 to the first feature request, udevd's word | $(value plug_to_open_ms) ms |"
    echo "| udevd's word reaching the window to that request | $(value word_to_open_ms) ms |"
    echo "| UHID_CREATE2 to the first feature request, told nothing (the design's polling) | $(value polled_plug_to_open_ms) ms |"
  else
    echo "the VM run failed; its output: $build/vm-bench.log"
  fi
fi
