#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
# Usage: scripts/setup.sh [GROUP...]   groups: build (always), plus those the tests add.
set -euo pipefail

declare -A groups=(
  [build]="cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev libudev-dev fonts-liberation2 librsvg2-bin"
  [reliability]="clang-14 libclang-rt-14-dev llvm-14"
  # Faces as narrow as the window's design font, so the captions fit their boxes.
  [demo]="fonts-liberation2"
  # The benchmarks (built and run briefly by the tests, run in full by scripts/bench.sh).
  [bench]="libbenchmark-dev python3"
  # Measuring beyond them: instruction counts (callgrind), and runs under X (bench.sh --x11).
  [profile]="valgrind xvfb xauth"
  # The .deb and the validators of what it holds.
  [package]="dpkg-dev file lintian desktop-file-utils appstream man-db"
  # An X server of its own and Qt's X11 platform, for the README's pictures.
  [screenshots]="xvfb xauth qt6-qpa-plugins"
  # A screen reader's view of the window: the accessibility bus and registry, and a
  # client that reads the window as a screen reader does, on an X server of its own
  # with no window manager (xdotool gives a window the keyboard, as one would).
  [a11y]="at-spi2-core dbus gir1.2-atspi-2.0 python3-gi xvfb xauth xdotool qt6-qpa-plugins"
  [vm]="qemu-system-x86 busybox-static cpio udev acl"
  # dpkg-dev unpacks the toolkit's Debian source for its Windows build; ImageMagick
  # makes the program's icon and the window's screenshot; Xvfb and xwininfo show and
  # measure the window under Wine; unzip checks the release zip.
  [windows]="g++-mingw-w64-x86-64-posix wine64 wine dpkg-dev imagemagick xvfb x11-utils unzip"
)

wanted=(${groups[build]})
for group in "$@"; do
  [[ -n "${groups[$group]:-}" ]] || { echo "setup.sh: unknown group '$group'" >&2; exit 2; }
  wanted+=(${groups[$group]})
done

missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "setup.sh: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "setup.sh: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
# Another installer may hold the package lock for a while (a machine that just booted).
"${as_root[@]}" apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}"
