#pragma once
// What sysfs tells about a hidraw node: the HID device above it, its serial (HID_UNIQ),
// the USB device above that (strings, bcdDevice, bus and device numbers) and the
// input device the HID core made for it. Rooted anywhere, so tests can lay out a tree.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zaprix::device::linux_hid {

inline constexpr std::uint16_t BusUsb = 0x0003;

// What the kernel says of a HID device by the name it gave its directory,
// "BBBB:VVVV:PPPP.NNNN": its bus, vendor and product, known before any open.
struct HidIdentity {
    std::uint16_t bus = 0;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    friend bool operator==(const HidIdentity&, const HidIdentity&) = default;
};

// The USB device's address, busnum and devnum: a device plugged in again gets a new one.
struct UsbAddress {
    unsigned bus = 0;
    unsigned device = 0;
    friend auto operator<=>(const UsbAddress&, const UsbAddress&) = default;
};

class HidrawSysfs {
public:
    explicit HidrawSysfs(std::filesystem::path sysRoot = "/sys");

    // The hidraw node names present ("hidraw0", "hidraw10"), by their number.
    [[nodiscard]] std::vector<std::string> Nodes() const;

    // The HID device directory (bus:vendor:product.instance) of a hidraw node, with
    // symlinks resolved, so it stays the same device if the node name is reused.
    [[nodiscard]] std::optional<std::filesystem::path> HidDevice(const std::string& node) const;

    // The bus, vendor and product in the HID device directory's name.
    [[nodiscard]] static std::optional<HidIdentity> Identity(const std::filesystem::path& hidDevice);

    // HID_UNIQ of the device's uevent, for a kernel whose hidraw cannot be asked for it.
    // An empty value is no serial: the kernel writes an empty HID_UNIQ for a device
    // that has no serial-number string.
    [[nodiscard]] std::optional<std::string> Serial(const std::filesystem::path& hidDevice) const;

    // The USB device of a HID device on the USB bus: the parent of its interface, the
    // HID device's own parent, as long as it is there. Nothing for any other bus.
    [[nodiscard]] std::optional<std::filesystem::path> UsbDevice(const std::filesystem::path& hidDevice) const;
    [[nodiscard]] std::optional<UsbAddress> Address(const std::filesystem::path& usbDevice) const;

    // bcdDevice of the USB parent, else id/version of the first input device.
    [[nodiscard]] std::optional<std::uint16_t> VersionNumber(const std::filesystem::path& hidDevice) const;

    // A sysfs attribute's text, its trailing newline removed.
    [[nodiscard]] static std::optional<std::string> ReadAttribute(const std::filesystem::path& file);

    // The node of the USB device in usbfs, "bus/usb/BBB/DDD" below the dev root.
    [[nodiscard]] std::optional<std::string> UsbfsNode(const std::filesystem::path& usbDevice) const;

private:
    std::filesystem::path root_;
};

// The node of a USB device in usbfs, "bus/usb/BBB/DDD" below the dev root.
[[nodiscard]] std::string UsbfsNodeOf(const UsbAddress& address);

// "hidraw12" gives 12; anything else gives nothing.
[[nodiscard]] std::optional<unsigned> HidrawNumber(const std::string& node);

// The value of `key` in uevent text, by whole lines with the exact key. The kernel
// writes HID_UNIQ after HID_NAME and HID_PHYS, whose text the device chooses: a name
// with a line break and a key of its own in it comes first, so the last line is the
// kernel's. Keys the kernel writes before any device text are taken from their first line.
enum class Occurrence { First, Last };
[[nodiscard]] std::optional<std::string> UeventValue(std::string_view uevent, std::string_view key, Occurrence which);

}  // namespace zaprix::device::linux_hid
