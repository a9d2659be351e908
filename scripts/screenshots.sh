#!/usr/bin/env bash
# Draws the README's pictures of the window into doc/screenshots/, under an X server
# of its own (Xvfb), as on a desktop with Debian's fonts: the window connected to a
# simulated board, the window with no board, and the demo's simulator window.
# Usage: scripts/screenshots.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
"$root/scripts/setup.sh" demo screenshots
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target zaprix-screenshots
out="$root/doc/screenshots"
mkdir -p "$out"
# A fixed screen, scale and style, and no desktop settings from the caller.
env -u QT_QPA_PLATFORM -u QT_SCALE_FACTOR -u QT_STYLE_OVERRIDE -u QT_QPA_PLATFORMTHEME \
  QT_QPA_PLATFORM=xcb QT_AUTO_SCREEN_SCALE_FACTOR=0 XDG_RUNTIME_DIR="$(mktemp -d)" \
  xvfb-run --auto-servernum --server-args="-screen 0 1600x1200x24 -dpi 96" \
  "$build/src/demo/zaprix-screenshots" "$out"
