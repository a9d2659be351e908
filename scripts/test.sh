#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" bench
export QT_QPA_PLATFORM=offscreen
# The main build is the optimised one users get; the sanitizer build below is the
# default build type, so both kinds are built and tested. The benchmarks are built
# and run once, briefly, so they keep working; no figure of theirs is checked.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAPRIX_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)"
"$root/scripts/test-a11y.sh" "$root/build"
"$root/scripts/test-package.sh"
"$root/scripts/test-windows.sh"
# The Windows programs run in the VM too, against its boards: after their build.
"$root/scripts/test-linux-vm.sh" "$root/build" "$root/build-windows"
"$root/scripts/test-sanitizers.sh"
"$root/scripts/test-fuzz.sh"
