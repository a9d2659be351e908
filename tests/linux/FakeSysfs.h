#pragma once
// A sysfs and /dev laid out in a temporary directory the way the kernel lays them out
// for hidraw: /sys/class/hidraw/hidrawN symlinks into /sys/devices, a "device" link to
// the HID device, its uevent, and above it a USB interface and device, or none.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zaprix::test {

struct FakeHid {
    unsigned number = 0;                   // hidrawN
    // The HID device's numbers, which name its directory.
    std::uint16_t bus = 0x0003, vendor = 0x5E3A, productId = 0x1140;
    std::string uevent;                    // the HID device's uevent text
    bool usb = true;                       // under a USB interface and device
    std::string bcdDevice = "0110";        // USB device only
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
    std::optional<std::string> usbSerial;  // the USB device's serial attribute
    std::optional<std::string> inputVersion;  // input/input7/id/version
    unsigned busnum = 1, devnum = 4;
    // Directories between the USB interface and the HID device (a Bluetooth adapter's
    // "bluetooth/hci0/hci0:256"), none for a USB HID device.
    std::string belowInterface;
    // The device descriptor's vendor and product that reading the usbfs node gives;
    // those of the HID device unless set.
    std::optional<std::uint16_t> usbfsVendor, usbfsProduct;
};

class FakeSysfs {
public:
    FakeSysfs();
    ~FakeSysfs();
    FakeSysfs(const FakeSysfs&) = delete;
    FakeSysfs& operator=(const FakeSysfs&) = delete;

    // Adds the device's sysfs entries and a regular file as its /dev node.
    void Add(const FakeHid& hid);

    [[nodiscard]] std::filesystem::path Sys() const { return root_ / "sys"; }
    [[nodiscard]] std::filesystem::path Dev() const { return root_ / "dev"; }
    [[nodiscard]] std::filesystem::path HidDeviceDir(unsigned number) const;
    // The USB device above hidraw `number` gets a new address, as after a replug.
    void Readdress(unsigned number, unsigned devnum);

private:
    std::filesystem::path root_;
};

}  // namespace zaprix::test
