#!/usr/bin/env bash
# Builds the Qt for Windows that the cross build links: Debian's own source of exactly
# the host's Qt, as a minimal static qtbase for x86_64-w64-mingw32 (posix threads),
# with the host's Qt tools (moc, rcc, uic) doing the generation.
#
# Usage: scripts/build-qt-windows.sh [--print-prefix]
#   Prints the Qt's prefix on stdout, and nothing else there (with --print-prefix,
#   only that, building nothing). The Qt lives in a cache outside any build tree,
#   ${XDG_CACHE_HOME:-$HOME/.cache}/zaprix/qt-<version>-mingw64-<options>, and is
#   built only when no finished one with the same version and options is there.
# Environment: ZAPRIX_QT_JOBS (default: the number of processors), TMPDIR (where the
#   source is unpacked and built; about 3 GB, removed afterwards).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
triplet=x86_64-w64-mingw32

# The toolkit must be the host's own version: its moc, rcc and uic generate the code
# that the Windows libraries are built with and that the program is built against.
host_package=qt6-base-dev
source_package="$(dpkg-query -W -f='${source:Package}' "$host_package")"
source_version="$(dpkg-query -W -f='${source:Version}' "$host_package")"
upstream_version="${source_version#*:}"
upstream_version="${upstream_version%%[+-]*}"

# Only what the program and its tests use. Debian's source drops the wintab headers
# (src/3rdparty/wintab), so no tablet events; its cross-build patch turns
# androiddeployqt on, which has no place here; pkg-config stays off so that nothing
# of the host is picked up for the target. (The Direct2D platform plugin is built
# but not linked: without it, the windows plugin misses its DirectWrite fonts.)
configure_options=(
  -release -static -opensource -confirm-license
  -nomake examples -nomake tests
  -no-opengl -no-dbus -no-icu -no-pkg-config
  -no-feature-network -no-feature-sql -no-feature-printsupport -no-feature-xml
  -no-feature-concurrent
  -no-feature-tabletevent -no-feature-androiddeployqt
  -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion
)
compiler_version="$("$triplet-g++-posix" -dumpversion)"
options_key="$(printf '%s\n' "$source_version" "$compiler_version" "${configure_options[@]}" \
  | sha256sum | cut -c1-10)"
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/zaprix"
prefix="$cache_root/qt-$upstream_version-mingw64-$options_key"
stamp="$prefix/zaprix-qt-build.txt"

if [[ "${1:-}" == --print-prefix ]]; then
  echo "$prefix"
  exit 0
fi
if [[ -f "$stamp" ]]; then
  echo "$prefix"
  exit 0
fi

"$root/scripts/setup.sh" windows >&2
jobs="${ZAPRIX_QT_JOBS:-$(nproc)}"
work="$(mktemp -d "${TMPDIR:-/tmp}/zaprix-qt-windows.XXXXXX")"
trap 'rm -rf "$work"' EXIT
started=$SECONDS

# --- The source, through an apt configuration of our own -----------------------------
# The machine's own package sources, with deb-src in place of deb: its apt
# configuration, lists and caches stay as they are.
apt_dir="$work/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: >"$apt_dir/sources.list"
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -f "$list" ]] || continue
  sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$list" >>"$apt_dir/sources.list"
done
for sources in /etc/apt/sources.list.d/*.sources; do
  [[ -f "$sources" ]] || continue
  # deb822 stanzas: one whose Types name deb gets deb-src alone; the others are
  # dropped (they would only fetch the same sources twice).
  awk '
    BEGIN { RS = ""; ORS = "\n\n" }
    {
      n = split($0, line, "\n"); keep = 0
      for (i = 1; i <= n; i++)
        if (line[i] ~ /^Types:/ && (" " substr(line[i], 7) " ") ~ /[[:space:]]deb[[:space:]]/) {
          line[i] = "Types: deb-src"; keep = 1
        }
      if (keep) { out = line[1]; for (i = 2; i <= n; i++) out = out "\n" line[i]; print out }
    }' "$sources" >"$apt_dir/sources.list.d/$(basename "$sources")"
done
apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
  -o "Debug::NoLocking=1"
  # The files are ours: apt's download user cannot read this private folder.
  -o "APT::Sandbox::User=$(id -un)"
)
echo "build-qt-windows.sh: fetching $source_package $source_version" >&2
# dpkg-source's warnings about Debian's own patches are shown only if unpacking fails.
(apt-get "${apt_options[@]}" -qq update && cd "$work" &&
  apt-get "${apt_options[@]}" -qq source "$source_package=$source_version") >"$work/source.log" 2>&1 || {
  cat "$work/source.log" >&2; echo "build-qt-windows.sh: could not fetch $source_package $source_version" >&2; exit 1; }
source_dir="$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$source_package-*" | head -n1)"
[[ -n "$source_dir" && -f "$source_dir/configure" ]] || {
  echo "build-qt-windows.sh: no unpacked source of $source_package in $work" >&2; exit 1; }

# --- Configure and build -------------------------------------------------------------
# The Qt's own packages are found inside its build tree and prefix, which the
# target's find-root path must therefore hold beside mingw-w64's.
build_dir="$work/build"
mkdir -p "$build_dir"
cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triplet-gcc-posix)
set(CMAKE_CXX_COMPILER $triplet-g++-posix)
set(CMAKE_RC_COMPILER $triplet-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triplet "$prefix" "$build_dir")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
# Debian puts the host Qt's CMake packages under the multiarch library folder.
host_cmake_dir="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake"
rm -rf "$prefix"
(cd "$build_dir" && "$source_dir/configure" -prefix "$prefix" "${configure_options[@]}" \
  -qt-host-path /usr -- -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
  -DQt6HostInfo_DIR="$host_cmake_dir/Qt6HostInfo" >"$work/configure.log" 2>&1) || {
  tail -n 60 "$work/configure.log" >&2; echo "build-qt-windows.sh: configure failed" >&2; exit 1; }
# Its progress goes to stderr: stdout carries only the prefix, for the caller.
cmake --build "$build_dir" --parallel "$jobs" >&2
cmake --install "$build_dir" >/dev/null

# The toolkit's licence texts and its notices (Debian's record of every file's
# copyright and licence, bundled libraries included) go with every program linked
# against it.
mkdir -p "$prefix/licenses"
cp "$source_dir"/LICENSES/*.txt "$prefix/licenses/"
rm -f "$prefix/licenses/"LicenseRef-Qt-Commercial*.txt
cp "$source_dir/debian/copyright" "$prefix/licenses/debian-copyright.txt"

# Written last: a prefix without it is an interrupted build and is made again.
{
  echo "source_package=$source_package"
  echo "source_version=$source_version"
  echo "upstream_version=$upstream_version"
  echo "compiler=$triplet-g++-posix $compiler_version"
  echo "configure_options=${configure_options[*]} -qt-host-path /usr"
  echo "build_seconds=$((SECONDS - started))"
  echo "build_jobs=$jobs"
} >"$stamp"
echo "build-qt-windows.sh: built in $((SECONDS - started)) s at $jobs jobs" >&2
echo "$prefix"
