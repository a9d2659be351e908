#include "device/linux/UsbStringDescriptor.h"

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace zaprix::device::linux_hid {

namespace {
constexpr std::uint8_t DeviceToHost = 0x80;
constexpr std::uint8_t GetDescriptor = 0x06;
constexpr std::uint8_t StringDescriptorType = 0x03;
constexpr unsigned ControlTimeoutMs = 1000;
}  // namespace

std::optional<std::u16string> DecodeStringDescriptor(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2 || bytes[1] != StringDescriptorType) return std::nullopt;
    // bLength may claim more than was transferred; only what arrived is read.
    const std::size_t length = std::min<std::size_t>(bytes[0], bytes.size());
    if (length < 2) return std::nullopt;
    std::u16string text;
    for (std::size_t i = 2; i + 1 < length; i += 2) {
        text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    return text;
}

std::optional<std::u16string> ReadUsbString(const std::string& usbfsNode, std::uint8_t index, std::uint16_t langId) {
    // usbfs takes control transfers only on a node opened for writing.
    const int fd = ::open(usbfsNode.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::array<std::uint8_t, 255> data{};
    usbdevfs_ctrltransfer transfer{};
    transfer.bRequestType = DeviceToHost;
    transfer.bRequest = GetDescriptor;
    transfer.wValue = static_cast<std::uint16_t>((StringDescriptorType << 8) | index);
    transfer.wIndex = langId;
    transfer.wLength = static_cast<std::uint16_t>(data.size());
    transfer.timeout = ControlTimeoutMs;
    transfer.data = data.data();
    const int n = ::ioctl(fd, USBDEVFS_CONTROL, &transfer);
    ::close(fd);
    if (n < 0) return std::nullopt;
    return DecodeStringDescriptor(std::span<const std::uint8_t>(data.data(), static_cast<std::size_t>(n)));
}

}  // namespace zaprix::device::linux_hid
