#!/usr/bin/env bash
# Cross-builds everything that needs no Qt for 64-bit Windows with mingw-w64 and runs
# its tests under Wine: the core suites on the simulated platform, and the Windows
# backend against Wine's own HID devices. Build tree: build-windows/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-windows"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
"$root/scripts/setup.sh" windows

# Debian's GoogleTest is built for the host only; build its sources (the googletest
# package, which libgtest-dev brings) for the target, once per build tree.
gtest_source=/usr/src/googletest
[[ -f "$gtest_source/CMakeLists.txt" ]] || { echo "test-windows.sh: no GoogleTest sources in $gtest_source" >&2; exit 1; }
gtest_build="$build/googletest"
gtest_prefix="$build/googletest-install"
if [[ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]]; then
  cmake -S "$gtest_source" -B "$gtest_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest_prefix" -DBUILD_GMOCK=ON >/dev/null
  cmake --build "$gtest_build"
  cmake --install "$gtest_build" >/dev/null
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZAPRIX_BUILD_GUI=OFF -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" >/dev/null
cmake --build "$build"

export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
# Wine's background processes (services, the device host) inherit the output of the
# process that starts them, and CTest waits for its pipes to close: start the server
# and the prefix with all output sent away, and stop them when done.
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  # A fresh prefix lists no HID devices until it has been initialised. Without
  # mscoree and mshtml, Wine offers no Mono or Gecko download (a dialog, where there
  # is a display); the tests need neither.
  WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w
fi
# A server left running on this prefix by an interrupted run is simply reused.
wineserver -p </dev/null >/dev/null 2>&1 || true
wine wineboot </dev/null >/dev/null 2>&1

# Now and then (twice in some fifty runs here) Wine fails to start a program: it ends
# at once, before main, with no output. Such a test is run once more; one that fails
# twice fails the run.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --repeat until-pass:2
