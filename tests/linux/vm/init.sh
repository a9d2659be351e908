#!/bin/busybox sh
# /init of the VM test's initramfs: the kernel's file systems, the HID modules, the
# guest program, and its verdict handed to QEMU as the exit status.
bb=/bin/busybox
$bb mkdir -p /proc /sys /dev /tmp
$bb mount -t proc proc /proc
$bb mount -t sysfs sysfs /sys
$bb mount -t devtmpfs devtmpfs /dev
# The modules in the order the host script wrote: hidraw is part of hid.ko; without
# hid-generic no driver binds and no hidraw node appears; the USB ones bring QEMU's
# keyboard.
for module in $($bb cat /lib/modules/order); do
    $bb insmod /lib/modules/$module.ko || echo "init: insmod $module failed"
done
# gadgetfs, where the USB board finds its controller's ep0 (dummy_udc).
$bb mkdir -p /dev/gadget
$bb mount -t gadgetfs gadgetfs /dev/gadget || echo "init: no gadgetfs"
$bb mkdir -p -m 0700 /run/user/0
export HOME=/tmp XDG_RUNTIME_DIR=/run/user/0 QT_QPA_PLATFORM=offscreen
export LD_LIBRARY_PATH=/lib/x86_64-linux-gnu:/usr/lib/x86_64-linux-gnu
echo "init: kernel $($bb uname -r), starting the guest"
# The Windows programs' suites run Wine in a chroot into the host's root (9p,
# read-only) under a tmpfs, with the guest's own kernel file systems and a /tmp and
# /run of their own; the host script names the Windows build and the Wine prefix.
arg() { $bb sed -n "s/.*zaprix\.$1=\([^ ]*\).*/\1/p" /proc/cmdline; }
windows="$(arg windows)"
if [ -n "$windows" ]; then
    wine=/wine
    $bb mkdir -p /host $wine
    # Through the page cache: uncached, a read larger than one 9p message comes back
    # short, and Wine loads a program's sections with one read each.
    $bb mount -t 9p -o trans=virtio,version=9p2000.L,msize=524288,cache=loose,ro hostroot /host \
        || echo "init: no host root"
    $bb mount -t tmpfs tmpfs $wine
    $bb mkdir -p $wine/upper $wine/work $wine/root
    $bb mount -t overlay overlay -o lowerdir=/host,upperdir=$wine/upper,workdir=$wine/work $wine/root \
        || echo "init: no overlay on the host root"
    $bb mkdir -p /dev/shm
    $bb mount -t tmpfs tmpfs /dev/shm
    $bb mount -o rbind /dev $wine/root/dev
    $bb mount -t proc proc $wine/root/proc
    $bb mount -t sysfs sysfs $wine/root/sys
    $bb mount -t tmpfs tmpfs $wine/root/tmp
    $bb mount -t tmpfs tmpfs $wine/root/run
    export ZAPRIX_WINE_ROOT=$wine/root ZAPRIX_WINDOWS_BUILD="$windows" ZAPRIX_WINE_PREFIX="$(arg wineprefix)"
fi
# zaprix.filter= on the kernel's command line picks tests (ZAPRIX_VM_FILTER of the script).
filter="$(arg filter)"
/zaprix/zaprix_vm_guest --gtest_color=no ${filter:+"--gtest_filter=$filter"}
status=$?
echo "init: guest exited with status $status"
/zaprix/zaprix_vm_exit $status
# Only reached without the exit port: QEMU then ends with no verdict of the guest's.
$bb poweroff -f
