#!/usr/bin/env bash
# Cross-builds the whole program for 64-bit Windows with mingw-w64 and a Qt for
# Windows of our own making, and runs it under Wine: the core suites and the window's
# suites on the simulated platform, the Windows backend against Wine's own HID
# devices, and zaprix-config.exe's own window on a virtual display. Then makes the
# release zip. Build tree: build-windows/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-windows"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
"$root/scripts/setup.sh" windows

# Built once per machine (some 20 CPU-minutes) into a cache outside the build tree.
qt_prefix="$("$root/scripts/build-qt-windows.sh")"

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
  -DZAPRIX_BUILD_GUI=ON -DZAPRIX_WINDOWS_QT="$qt_prefix" -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" >/dev/null
cmake --build "$build"

export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
# Wine's background processes (services, the device host) inherit the output of the
# process that starts them, and CTest waits for its pipes to close: start the server
# and the prefix with all output sent away, and stop them when done.
xvfb_pid=""
stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
  [[ -z "$xvfb_pid" ]] || kill "$xvfb_pid" 2>/dev/null || true
}
trap stop_wine EXIT
# Every Windows program that runs Qt makes windows, if only hidden ones for its
# messages, and Wine makes those on an X display: a virtual one of our own, at
# whatever number is free. The program's own window test shows its window there.
display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "$display_file" ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "test-windows.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$display_file")"
rm -f "$display_file"
# Wine's desktop takes its display from the process that starts it: a server left
# running on this prefix by an interrupted run knows another one, or none.
wineserver -k >/dev/null 2>&1 || true
wineserver -w
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  # A fresh prefix lists no HID devices until it has been initialised. Without
  # mscoree and mshtml, Wine offers no Mono or Gecko download (a dialog, on the
  # display); the tests need neither.
  WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w
fi
wineserver -p </dev/null >/dev/null 2>&1
wine wineboot </dev/null >/dev/null 2>&1

# A test program that Wine failed to start is run once more by cmake/wine-run.sh;
# any other failure fails at once.
ctest --test-dir "$build" --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"

# The program itself, on Windows' own platform plugin, on a virtual display.
"$root/scripts/test-windows-window.sh" "$build"

# The release zip.
(cd "$build" && cpack -G ZIP >/dev/null)
zip="$build/package/zaprix-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")-windows-x64.zip"
[[ -f "$zip" ]] || { echo "test-windows.sh: no release zip $zip" >&2; exit 1; }
listing="$(unzip -Z1 "$zip")"
for member in bin/zaprix-config.exe bin/zaprix.exe bin/zaprix-demo.exe LICENSE README.txt TOOLKIT.txt licenses/qt/LGPL-3.0-only.txt \
  licenses/qt/GPL-3.0-only.txt licenses/qt/debian-copyright.txt; do
  grep -qx "[^/]*/$member" <<<"$listing" || { echo "test-windows.sh: $zip lacks $member" >&2; exit 1; }
done
echo "test-windows.sh: release $zip"
