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
constexpr std::uint8_t DeviceDescriptorType = 0x01;
constexpr std::size_t DeviceDescriptorLength = 18;
// A board answers at once; one that never does holds the window's thread this long.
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

UsbStringReply ReadUsbString(const std::string& usbfsNode, std::uint16_t vendor, std::uint16_t product,
                             std::uint8_t index, std::uint16_t langId) {
    // usbfs takes control transfers only on a node opened for writing.
    const int fd = ::open(usbfsNode.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return {};
    // Reading the node gives the device descriptor the kernel keeps: no transfer.
    std::array<std::uint8_t, DeviceDescriptorLength> descriptor{};
    const ssize_t got = ::read(fd, descriptor.data(), descriptor.size());
    const auto word = [&descriptor](std::size_t at) {
        return static_cast<std::uint16_t>(descriptor[at] | (descriptor[at + 1] << 8));
    };
    if (got != static_cast<ssize_t>(descriptor.size()) || descriptor[1] != DeviceDescriptorType ||
        word(8) != vendor || word(10) != product) {
        ::close(fd);
        return {};
    }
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
    UsbStringReply reply;
    reply.asked = true;
    if (n >= 0) reply.text = DecodeStringDescriptor(std::span<const std::uint8_t>(data.data(), static_cast<std::size_t>(n)));
    return reply;
}

}  // namespace zaprix::device::linux_hid
