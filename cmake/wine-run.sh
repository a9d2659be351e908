#!/bin/sh
# Runs a cross-built Windows program under Wine: wine-run.sh PREFIX PROGRAM [ARG...].
# Quiet, and in the given prefix, so that a build never touches ~/.wine.
set -e
WINEPREFIX="$1"
shift
export WINEPREFIX
export WINEDEBUG=-all
# Tells the tests that skip without Wine's devices that they are meant to find them.
export ZAPRIX_UNDER_WINE=1

# Now and then (twice in some fifty runs here) Wine fails to start a program: it ends
# at once with a failure, before main, and prints nothing. Only that is tried once
# more; a program that printed anything has run, and its result stands. The output
# still streams as it comes: a copy of each stream is kept to see whether it was empty.
seen="$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX")"
trap 'rm -rf "$seen"' EXIT
run() {
  { { wine "$@"; echo $? >"$seen/status"; } 2>&1 1>&3 3>&- | tee "$seen/stderr" >&2; } 3>&1 | tee "$seen/stdout"
  return "$(cat "$seen/status")"
}
status=0
run "$@" || status=$?
if [ "$status" -ne 0 ] && [ ! -s "$seen/stdout" ] && [ ! -s "$seen/stderr" ]; then
  echo "wine-run.sh: $1 ended with status $status before printing anything; once more" >&2
  status=0
  run "$@" || status=$?
fi
exit "$status"
