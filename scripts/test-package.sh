#!/usr/bin/env bash
# Builds the .deb in build-package/ with Debian's own compiler flags, unpacks it into a
# staging folder, and checks what it holds: every file in its place and nothing else,
# the dependencies found from the binaries, the maintainer scripts, the icon's sizes,
# and the validators of each kind of file (desktop-file-validate, appstreamcli,
# man, lintian).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" package

build="$root/build-package"
stage="$build/staging"
failures=0
fail() { echo "test-package: FAIL: $*" >&2; failures=$((failures + 1)); }

# The flags a Debian package is built with: hardening, fortified libc calls, bindnow.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DZAPRIX_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$build"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/zaprix-config_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "test-package: no single .deb in $build" >&2; exit 1; }
deb="${debs[0]}"
echo "test-package: $(basename "$deb")"

rm -rf "$stage"
mkdir -p "$stage/root" "$stage/control"
dpkg-deb -x "$deb" "$stage/root"
dpkg-deb -e "$deb" "$stage/control"

# Every file the package must hold, and its mode.
expected=(
  "755 usr/bin/zaprix"
  "755 usr/bin/zaprix-config"
  "755 usr/bin/zaprix-demo"
  "644 usr/lib/udev/rules.d/70-zaprix.rules"
  "644 usr/share/applications/org.zaprix.Config.desktop"
  "644 usr/share/applications/org.zaprix.Demo.desktop"
  "644 usr/share/metainfo/org.zaprix.Config.metainfo.xml"
  "644 usr/share/icons/hicolor/scalable/apps/org.zaprix.Config.svg"
  "644 usr/share/man/man1/zaprix.1.gz"
  "644 usr/share/man/man1/zaprix-config.1.gz"
  "644 usr/share/man/man1/zaprix-demo.1.gz"
  "644 usr/share/doc/zaprix-config/LICENSE"
  "644 usr/share/doc/zaprix-config/copyright"
  "644 usr/share/doc/zaprix-config/changelog.gz"
)
sizes=(16 32 48 64 128 256)
for size in "${sizes[@]}"; do
  expected+=("644 usr/share/icons/hicolor/${size}x${size}/apps/org.zaprix.Config.png")
done
actual="$(cd "$stage/root" && find . -type f -printf '%m %P\n' | sort)"
wanted="$(printf '%s\n' "${expected[@]}" | sort)"
if [[ "$actual" != "$wanted" ]]; then
  fail "the package's files differ from the expected list (< expected, > in the package):"
  diff <(echo "$wanted") <(echo "$actual") | grep '^[<>]' >&2 || true
fi

# The board's rule is the repo's, byte for byte.
cmp -s "$root/packaging/linux/70-zaprix.rules" "$stage/root/usr/lib/udev/rules.d/70-zaprix.rules" ||
  fail "the packaged udev rule is not packaging/linux/70-zaprix.rules"

# The icon's bitmaps have their theme folder's size (the PNG header's width and height).
for size in "${sizes[@]}"; do
  png="$stage/root/usr/share/icons/hicolor/${size}x${size}/apps/org.zaprix.Config.png"
  [[ -f $png ]] || continue
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [[ "$w $h" == "$size $size" ]] || fail "icon ${size}x${size} is ${w}x${h}"
done

# Control data: libraries found from the binaries, Qt's platform plugins named, and the
# scripts that apply the rule.
depends="$(dpkg-deb -f "$deb" Depends)"
depends_names=" $(sed -e 's/ *([^)]*)//g' -e 's/,/ /g' <<<"$depends") "
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 libc6 qt6-qpa-plugins; do
  [[ $depends_names == *" $lib "* ]] || fail "Depends lacks $lib: $depends"
done
for script in postinst postrm; do
  [[ -x "$stage/control/$script" ]] || { fail "no executable $script"; continue; }
  sh -n "$stage/control/$script" || fail "$script does not parse"
  grep -q 'udevadm control --reload-rules' "$stage/control/$script" || fail "$script does not reload udev"
  grep -q 'udevadm trigger' "$stage/control/$script" || fail "$script does not re-trigger the boards"
done

# The maintainer scripts on a machine with one board plugged in and udev running, with
# udevadm and the sysfs tree replaced by a stand-in that logs its calls.
fake="$stage/fake"
mkdir -p "$fake/bin" "$fake/sys/bus/usb/devices/1-1" "$fake/sys/bus/usb/devices/1-2" "$fake/run/udev"
echo 5e3a >"$fake/sys/bus/usb/devices/1-1/idVendor"
echo 046d >"$fake/sys/bus/usb/devices/1-2/idVendor"
printf '#!/bin/sh\necho "$*" >>"%s/udevadm.log"\n' "$fake" >"$fake/bin/udevadm"
chmod +x "$fake/bin/udevadm"
for run in "postinst configure" "postrm remove" "postrm purge" "postrm upgrade"; do
  set -- $run
  rm -f "$fake/udevadm.log"
  sed -e "s|/sys/bus/usb|$fake/sys/bus/usb|g" -e "s|/run/udev|$fake/run/udev|g" "$stage/control/$1" >"$fake/$1"
  PATH="$fake/bin:$PATH" sh "$fake/$1" "$2" || fail "$run exits with $?"
  log="$(cat "$fake/udevadm.log" 2>/dev/null || true)"
  want=""
  if [[ $run != "postrm upgrade" ]]; then
    want="control --reload-rules
trigger --action=change --parent-match=$fake/sys/bus/usb/devices/1-1"
  fi
  [[ "$log" == "$want" ]] || fail "$run called udevadm as: ${log:-nothing} (wanted: ${want:-nothing})"
done

# The validators.
for entry in "$stage"/root/usr/share/applications/*.desktop; do
  desktop-file-validate "$entry" || fail "desktop-file-validate: $(basename "$entry")"
done
metainfo="$stage/root/usr/share/metainfo/org.zaprix.Config.metainfo.xml"
# The tree's check also finds the desktop entry the metainfo launches.
appstreamcli validate-tree --no-net "$stage/root" >"$stage/appstream.log" 2>&1 ||
  { cat "$stage/appstream.log" >&2; fail "appstreamcli validate-tree: $(basename "$metainfo")"; }
grep -q '<modalias>usb:v5E3Ap\*</modalias>' "$metainfo" || fail "the metainfo names no modalias for vendor 5e3a"

for program in "$stage"/root/usr/bin/*; do
  page="$stage/root/usr/share/man/man1/$(basename "$program").1.gz"
  [[ -f $page ]] || { fail "$(basename "$program") has no man page"; continue; }
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null || true)"
  [[ -z $warnings ]] || fail "man warns on $(basename "$page"): $warnings"
  lexgrog "$page" >/dev/null || fail "lexgrog finds no NAME section in $(basename "$page")"
done

# lintian, pedantic and with its informational tags; only these may remain:
accepted=(
  # LICENSE is installed with the docs by every install of the project, cmake --install
  # as well as the package; the copyright file holds the same text in Debian's format.
  extra-license-file
  # CPack strips with plain strip, which leaves the compiler's .comment note.
  binary-has-unneeded-section
)
tags="$(lintian --pedantic --display-info --suppress-tags "$(IFS=,; echo "${accepted[*]}")" "$deb" 2>&1 |
  grep -v 'running with root privileges' || true)"
[[ -z $tags ]] || fail "lintian: $tags"

if [[ $failures -ne 0 ]]; then
  echo "test-package: $failures check(s) failed" >&2
  exit 1
fi
echo "test-package: passed: $(wc -l <<<"$actual") files checked, validators clean"
