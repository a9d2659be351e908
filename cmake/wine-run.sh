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
exec wine "$@"
