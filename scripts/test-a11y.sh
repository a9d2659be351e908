#!/usr/bin/env bash
# The window through the real accessibility stack on Linux, as a screen reader meets
# it: a session bus and the accessibility bus and registry of their own, the window
# on an X server of its own (Qt's X11 platform), read by an AT-SPI client.
# Usage: scripts/test-a11y.sh [BUILD_FOLDER] [CLIENT_SCRIPT [PROGRAM]]
#   CLIENT_SCRIPT: tests/a11y/screen_reader_test.py by default, which starts the
#   programs it reads. With PROGRAM, that program is started and the script given its
#   name: tests/a11y/survey.py then prints what the client reads of it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
client="${2:-$root/tests/a11y/screen_reader_test.py}"
"$root/scripts/setup.sh" a11y

if [[ "${ZAPRIX_A11Y_INNER:-}" != 1 ]]; then
  # The outer run: a private X server and session bus, then this script again inside.
  export ZAPRIX_A11Y_INNER=1
  runtime="$(mktemp -d)"
  trap 'rm -rf "$runtime"' EXIT
  env -u QT_QPA_PLATFORM -u QT_SCALE_FACTOR -u QT_STYLE_OVERRIDE -u QT_QPA_PLATFORMTHEME \
    -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS \
    XDG_RUNTIME_DIR="$runtime" \
    xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -dpi 96" \
    dbus-run-session -- "$0" "$@"
  exit
fi

# Turning the screen reader on starts the accessibility bus (by the session bus's
# activation); applications then enable their accessibility, as they do on a desktop
# with a screen reader running.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
  string:org.a11y.Status string:ScreenReaderEnabled variant:boolean:true >/dev/null

export QT_QPA_PLATFORM=xcb QT_AUTO_SCREEN_SCALE_FACTOR=0
export PYTHONPATH="$root/tests/a11y${PYTHONPATH:+:$PYTHONPATH}"
if [[ $# -ge 3 ]]; then
  "$3" &
  program=$!
  trap 'kill "$program" 2>/dev/null || true' EXIT
  /usr/bin/python3 "$client" "$(basename "$3")"
else
  /usr/bin/python3 "$client" "$build"
fi
