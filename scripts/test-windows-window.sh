#!/usr/bin/env bash
# zaprix-config.exe itself under Wine, on Windows' own platform plugin, on a virtual
# display: its window appears with its title and client size, is photographed, and
# closes cleanly when asked to (WM_CLOSE). Whether it lists any of Wine's HID devices
# is the window suite's ConfigWindow test.
# Usage: scripts/test-windows-window.sh BUILD   (the tree scripts/test-windows.sh made,
#   run by it on its X display and Wine server)
# Leaves BUILD/zaprix-config-wine.png and BUILD/zaprix-config-wine.log.
set -euo pipefail
build="$(cd "${1:?usage: test-windows-window.sh BUILD}" && pwd)"
program="$build/src/zaprix-config.exe"
closer="$build/tests/windows/zaprix_close_window.exe"
title="ZAPRIX - Ver 1.10"
# The designed client area: 9960 x 8610 twips at 96 dots an inch.
expected_size="664x574"
for file in "$program" "$closer"; do
  [[ -f "$file" ]] || { echo "test-windows-window.sh: no $file" >&2; exit 1; }
done

[[ -n "${DISPLAY:-}" ]] || { echo "test-windows-window.sh: needs the display and the Wine server of scripts/test-windows.sh" >&2; exit 1; }
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
app_pid=""
cleanup() { [[ -z "$app_pid" ]] || kill "$app_pid" 2>/dev/null || true; }
trap cleanup EXIT
fail() {
  echo "test-windows-window.sh: $*" >&2
  [[ -s "$build/zaprix-config-wine.log" ]] && sed 's/^/  program: /' "$build/zaprix-config-wine.log" >&2
  exit 1
}

# On its default platform (the only one it links), as a user starts it.
env -u QT_QPA_PLATFORM wine "$program" </dev/null >"$build/zaprix-config-wine.log" 2>&1 &
app_pid=$!

window=""
for _ in $(seq 120); do
  window="$(xwininfo -root -tree 2>/dev/null | awk -v t="\"$title\":" 'index($0, t) { print $1; exit }')"
  [[ -n "$window" ]] && break
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended before its window appeared"
  sleep 0.5
done
[[ -n "$window" ]] || fail "no window titled \"$title\" within 60 s"
# Seen from the display: mapped, of the designed size (Wine leaves the frame to a
# window manager, and there is none: the X window is the client area).
for _ in $(seq 20); do
  xwininfo -id "$window" | grep -q 'Map State: IsViewable' && break
  sleep 0.25
done
info="$(xwininfo -id "$window")"
grep -q 'Map State: IsViewable' <<<"$info" || fail "the window is not shown"
size="$(awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w "x" h }' <<<"$info")"
[[ "$size" == "$expected_size" ]] || fail "the window is $size on the display, not $expected_size"
echo "test-windows-window.sh: window \"$title\" shown, $size"

# Give the first paint a moment, then photograph the window.
sleep 2
import -window "$window" "$build/zaprix-config-wine.png"
echo "test-windows-window.sh: screenshot $build/zaprix-config-wine.png"

# Closed from outside, as the close button does; seen from inside Windows, the client
# area has the designed size too.
client="$(wine "$closer" "$title" </dev/null 2>&1 | tr -d '\r')" || fail "could not ask the window to close: $client"
[[ "$client" == "client $expected_size" ]] || fail "Windows reports the $client, not $expected_size"
status=""
for _ in $(seq 60); do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    status=0
    wait "$app_pid" || status=$?
    break
  fi
  sleep 0.5
done
[[ -n "$status" ]] || fail "the program did not end within 30 s of WM_CLOSE"
app_pid=""
[[ "$status" -eq 0 ]] || fail "the program ended with status $status after WM_CLOSE"
echo "test-windows-window.sh: closed cleanly"
