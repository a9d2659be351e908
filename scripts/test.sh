#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)"
"$root/scripts/test-linux-vm.sh" "$root/build"
"$root/scripts/test-windows.sh"
"$root/scripts/test-sanitizers.sh"
"$root/scripts/test-fuzz.sh"
