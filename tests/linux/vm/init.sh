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
# zaprix.filter= on the kernel's command line picks tests (ZAPRIX_VM_FILTER of the script).
filter="$($bb sed -n 's/.*zaprix\.filter=\([^ ]*\).*/\1/p' /proc/cmdline)"
/zaprix/zaprix_vm_guest --gtest_color=no ${filter:+--gtest_filter=$filter}
status=$?
echo "init: guest exited with status $status"
/zaprix/zaprix_vm_exit $status
# Only reached without the exit port: QEMU then ends with no verdict of the guest's.
$bb poweroff -f
