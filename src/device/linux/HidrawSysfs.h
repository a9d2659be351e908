#pragma once
// What sysfs tells about a hidraw node: the HID device above it, its serial (HID_UNIQ),
// the USB device above that (strings, bcdDevice, bus and device numbers) and the
// input device the HID core made for it. Rooted anywhere, so tests can lay out a tree.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zaprix::device::linux_hid {

class HidrawSysfs {
public:
    explicit HidrawSysfs(std::filesystem::path sysRoot = "/sys");

    // The hidraw node names present ("hidraw0", "hidraw10"), by their number.
    [[nodiscard]] std::vector<std::string> Nodes() const;

    // The HID device directory (bus:vendor:product.instance) of a hidraw node, with
    // symlinks resolved, so it stays the same device if the node name is reused.
    [[nodiscard]] std::optional<std::filesystem::path> HidDevice(const std::string& node) const;

    // HID_UNIQ of the device's uevent. An empty value is no serial: the kernel writes
    // an empty HID_UNIQ for a device that has no serial-number string.
    [[nodiscard]] std::optional<std::string> Serial(const std::filesystem::path& hidDevice) const;

    // The USB device (the one with idVendor and bcdDevice) above the HID interface.
    [[nodiscard]] std::optional<std::filesystem::path> UsbDevice(const std::filesystem::path& hidDevice) const;

    // bcdDevice of the USB parent, else id/version of the first input device.
    [[nodiscard]] std::optional<std::uint16_t> VersionNumber(const std::filesystem::path& hidDevice) const;

    // A sysfs attribute's text, its trailing newline removed.
    [[nodiscard]] static std::optional<std::string> ReadAttribute(const std::filesystem::path& file);

    // The node of the USB device in usbfs, "bus/usb/BBB/DDD" below the dev root.
    [[nodiscard]] std::optional<std::string> UsbfsNode(const std::filesystem::path& usbDevice) const;

private:
    std::filesystem::path root_;
};

// "hidraw12" gives 12; anything else gives nothing.
[[nodiscard]] std::optional<unsigned> HidrawNumber(const std::string& node);

}  // namespace zaprix::device::linux_hid
