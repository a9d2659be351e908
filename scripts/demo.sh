#!/usr/bin/env bash
# Builds the application and starts it on its built-in simulated board.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" demo
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" --target zaprix-demo
exec "$root/build/src/zaprix-demo"
