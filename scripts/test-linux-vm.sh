#!/usr/bin/env bash
# The end-to-end test on a real kernel's HID stack: boots Debian's own kernel in QEMU
# (software emulation) with a small initramfs, where the guest program runs the
# application's code and its window on the Linux backend against uhid boards and a
# USB board. Given the Windows build as well, the guest also runs the Windows programs
# under Wine against the same boards: Wine's HID bus bridges the kernel's hidraw nodes
# into Windows' HID stack, so zaprix.exe and zaprix-config.exe go through hid.dll and
# setupapi to a board. Wine and its libraries come from this machine's own root,
# shared read-only into the guest.
# The host's kernel here has no uhid, hence the VM. Any failure to get the kernel, to
# build, to boot or to reach a verdict fails the test: it never skips.
#
# Usage: scripts/test-linux-vm.sh [BUILD_DIR [WINDOWS_BUILD_DIR]]   (default: build)
#   WINDOWS_BUILD_DIR: the tree scripts/test-windows.sh built; without it the Windows
#   programs' suites are left out, and the run says so.
# ZAPRIX_VM_TIMEOUT: seconds QEMU may run, default 1500 (a run takes about 1 minute,
#   about 11 with the Windows programs).
# ZAPRIX_VM_FILTER: a gtest filter for the guest, for working on one suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build}")"
windows_build="${2:+$(realpath -m "$2")}"
timeout_s="${ZAPRIX_VM_TIMEOUT:-1500}"
started=$SECONDS

fail() { echo "test-linux-vm: FAIL: $*" >&2; exit 1; }

"$root/scripts/setup.sh" vm
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target zaprix_vm_guest zaprix_vm_exit

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)

# --- the kernel: the image linux-image-amd64 points at, cached in the build tree ---
kernel_package() { apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}'; }
package="$(kernel_package)"
if [[ -z "$package" ]]; then
    "${as_root[@]}" apt-get update -qq || fail "apt-get update failed"
    package="$(kernel_package)"
fi
[[ -n "$package" ]] || fail "no kernel package behind linux-image-amd64"
cache="$build/vm-cache/$package"
# In load order: the HID core and uhid for the virtual boards, then USB (UHCI, which
# QEMU's -usb gives the pc machine) and usbhid for its emulated keyboard, then the
# gadget side for the USB board: dummy_hcd is a host and a device controller in one,
# gadgetfs lets the guest program be the device. Last, the host's root shared over
# 9p on virtio, and overlayfs to lay a writable tmpfs over it.
modules=(hid hid-generic uhid evdev usb-common usbcore uhci-hcd usbhid udc-core dummy_hcd gadgetfs
         virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci netfs fscache 9pnet 9pnet_virtio
         9p overlay)
if [[ "$(cat "$cache/ready" 2>/dev/null)" != "${modules[*]}" ]]; then
    echo "test-linux-vm: fetching $package"
    rm -rf "$cache"
    mkdir -p "$cache/deb" "$cache/modules"
    (cd "$cache/deb" && apt-get download "$package" >/dev/null 2>&1) || fail "apt-get download $package failed"
    tree="$cache/tree"
    mkdir -p "$tree"
    dpkg-deb --fsys-tarfile "$cache"/deb/*.deb | tar -x -C "$tree" --wildcards './boot/vmlinuz-*' './lib/modules/*/kernel' \
        || fail "the kernel package has not the expected files"
    cp "$tree"/boot/vmlinuz-* "$cache/vmlinuz"
    for module in "${modules[@]}"; do
        file="$(find "$tree/lib/modules" -name "$module.ko*" | head -n 1)"
        [[ -n "$file" ]] || fail "module $module missing from $package"
        case "$file" in
            *.ko) cp "$file" "$cache/modules/$module.ko" ;;
            *.ko.xz) xz -dc "$file" >"$cache/modules/$module.ko" ;;
            *.ko.zst) zstd -qdc "$file" >"$cache/modules/$module.ko" ;;
            *) fail "unknown module format: $file" ;;
        esac
    done
    rm -rf "$tree" "$cache/deb"
    echo "${modules[*]}" >"$cache/ready"
fi

# --- the initramfs: busybox, the modules, the guest with its libraries and Qt's
# offscreen platform plugin, at the paths they have here ---
stage="$build/vm-stage"
rm -rf "$stage"
mkdir -p "$stage/bin" "$stage/lib/modules" "$stage/zaprix"
cp /bin/busybox "$stage/bin/busybox"
file "$stage/bin/busybox" 2>/dev/null | grep -q 'statically linked' || ldd /bin/busybox 2>&1 | grep -q 'not a dynamic' \
    || fail "/bin/busybox is not the static one (busybox-static)"
for module in "${modules[@]}"; do cp "$cache/modules/$module.ko" "$stage/lib/modules/"; done
printf '%s\n' "${modules[@]}" >"$stage/lib/modules/order"
install -m 0755 "$root/tests/linux/vm/init.sh" "$stage/init"
cp "$build/tests/linux/vm/zaprix_vm_guest" "$build/tests/linux/vm/zaprix_vm_exit" "$stage/zaprix/"

# udev as Debian ships it: systemd-udevd (udevadm under that name) and the udev
# package's rules, with the project's rule where its install puts it (under the /usr
# prefix); setfacl from acl for the grant logind would make. A user and group for the
# unprivileged run, and root's.
command -v dpkg-query >/dev/null && dpkg-query -W udev acl >/dev/null 2>&1 || fail "the udev and acl packages are not installed"
while read -r rules; do
    cp --parents "$rules" "$stage"
done < <(dpkg -L udev | grep -E '^/(usr/)?lib/udev/rules\.d/.+\.rules$')
[[ -n "$(ls "$stage"/lib/udev/rules.d 2>/dev/null)" ]] || fail "no rules from the udev package"
udevadm_bin="$(dpkg -L udev | grep -E '/bin/udevadm$' | head -n 1)"
setfacl_bin="$(dpkg -L acl | grep -E '/bin/setfacl$' | head -n 1)"
[[ -x "$udevadm_bin" && -x "$setfacl_bin" ]] || fail "udevadm or setfacl missing"
cp "$udevadm_bin" "$setfacl_bin" "$stage/bin/"
mkdir -p "$stage/lib/systemd" "$stage/usr/lib/udev/rules.d" "$stage/etc/udev"
ln -s /bin/udevadm "$stage/lib/systemd/systemd-udevd"
install -m 0644 "$root/packaging/linux/70-zaprix.rules" "$stage/usr/lib/udev/rules.d/70-zaprix.rules"
printf 'root:x:0:0:root:/tmp:/bin/sh\nnobody:x:65534:65534:nobody:/nonexistent:/bin/false\n' >"$stage/etc/passwd"
printf 'root:x:0:\nnogroup:x:65534:\n' >"$stage/etc/group"

qt_plugins="$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)"
offscreen="$qt_plugins/platforms/libqoffscreen.so"
[[ -f "$offscreen" ]] || fail "Qt's offscreen platform plugin is not at $offscreen"
mkdir -p "$stage$qt_plugins/platforms"
cp "$offscreen" "$stage$qt_plugins/platforms/"

copy_libraries() {
    local lib
    for lib in $(ldd "$1" | awk '$3 ~ /^\// {print $3} $1 ~ /^\// {print $1}'); do
        [[ -e "$stage$lib" ]] || cp -L --parents "$lib" "$stage"
    done
}
for binary in "$stage/zaprix/zaprix_vm_guest" "$stage/zaprix/zaprix_vm_exit" "$offscreen" "$stage/bin/udevadm" \
    "$stage/bin/setfacl"; do
    copy_libraries "$binary"
done
# The libraries the plugin brings may need their own.
for lib in $(find "$stage/lib" "$stage/usr" -name '*.so*' -type f 2>/dev/null); do copy_libraries "$lib"; done
# ldd names some libraries under /lib and others under /usr/lib (one directory on the
# host, two in the initramfs): /init's LD_LIBRARY_PATH covers both.
[[ -e "$stage/lib64/ld-linux-x86-64.so.2" ]] || fail "no dynamic loader in the initramfs"

initramfs="$build/vm-initramfs.cpio"
(cd "$stage" && find . -print0 | cpio --null -o -H newc --quiet) >"$initramfs"
echo "test-linux-vm: initramfs $(du -h "$initramfs" | cut -f1), prepared in $((SECONDS - started)) s"

# --- the Windows programs: run in the guest under this machine's own Wine, in a
# chroot into this machine's root (shared read-only, a tmpfs over it), with a Wine
# prefix of their own made here once (a first start takes long in the VM) ---
filter="${ZAPRIX_VM_FILTER:-*}"
share=()
guest_windows=""
if [[ -n "$windows_build" ]]; then
    "$root/scripts/setup.sh" windows
    for program in src/zaprix.exe src/zaprix-config.exe tests/windows/zaprix_close_window.exe; do
        [[ -f "$windows_build/$program" ]] || fail "no $windows_build/$program: build it with scripts/test-windows.sh"
    done
    prefix="$build/vm-wineprefix"
    if [[ ! -f "$prefix/zaprix-vm-prefix" ]]; then
        rm -rf "$prefix"
        # Wine's HID bus, as Debian sets it up, starts only its SDL bus, which knows
        # game controllers by their input devices; the board's hidraw node needs its
        # udev bus. With input devices left out, the board is not listed a second time
        # through its evdev node, nor the VM's keyboard as a HID device.
        (
            export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
            key='HKLM\System\CurrentControlSet\Services\winebus'
            wine wineboot -i &&
                wine reg add "$key" /v "Enable SDL" /t REG_DWORD /d 0 /f &&
                wine reg add "$key" /v DisableInput /t REG_DWORD /d 1 /f &&
                wineserver -w
        ) </dev/null >"$build/vm-wineprefix.log" 2>&1 || fail "could not make the Wine prefix; see $build/vm-wineprefix.log"
        touch "$prefix/zaprix-vm-prefix"
    fi
    share=(-virtfs "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap")
    guest_windows=" zaprix.windows=$windows_build zaprix.wineprefix=$prefix"
else
    echo "test-linux-vm: no Windows build given: the suites of the Windows programs are left out"
    [[ "$filter" == *-* ]] && filter+=":Wine*" || filter+="-Wine*"
fi

# --- the run: serial console to the log, verdict through isa-debug-exit ---
log="$build/vm-console.log"
command -v qemu-system-x86_64 >/dev/null || fail "qemu-system-x86_64 is not installed"
booted=$SECONDS
# A CPU of a model without SMAP and without AVX2, not QEMU's "max": under TCG
# every Wine process crashed the guest's kernel with SMAP (an oops on the way back to
# user space), and the emulated AVX2 masked load (vpmaskmovd) faults on the lanes it
# masks off, which a real CPU never does: Qt's AVX2 blending then killed the window
# under Wine with a page fault, now and then, in this VM only.
set +e
timeout --kill-after=10 "$timeout_s" qemu-system-x86_64 \
    -accel tcg -cpu SandyBridge -smp 2 -m 4096M \
    -display none -monitor none -serial stdio -nic none -no-reboot \
    -kernel "$cache/vmlinuz" -initrd "$initramfs" \
    -append "console=ttyS0 panic=-1 rdinit=/init quiet loglevel=4 zaprix.filter=$filter$guest_windows" \
    "${share[@]}" \
    -usb -device usb-kbd,serial=ZQ-KBD-7 \
    -device isa-debug-exit,iobase=0xf4,iosize=0x04 </dev/null | tee "$log"
status=${PIPESTATUS[0]}
set -e
echo "test-linux-vm: QEMU ended with status $status after $((SECONDS - booted)) s (whole test $((SECONDS - started)) s)"

passed="$(grep -aoE '^\[  PASSED  \] [0-9]+ test' "$log" | grep -oE '[0-9]+' | tail -n 1 || true)"
failed="$(grep -aoE '^\[  FAILED  \] [0-9]+ test' "$log" | grep -oE '[0-9]+' | tail -n 1 || true)"
case "$status" in
    65) grep -aq '^ZAPRIX-VM-VERDICT: PASS' "$log" || fail "QEMU reported a pass but the guest gave no verdict" ;;
    67) fail "the guest's tests failed (${failed:-?} failed); console log: $log" ;;
    124|137) fail "the VM did not finish within $timeout_s s; console log: $log" ;;
    *) fail "the VM ended without the guest's verdict (status $status); console log: $log" ;;
esac
[[ -n "$passed" ]] || fail "no test count in the guest's output"
echo "vm-e2e: ${passed} passed, 0 failed"
