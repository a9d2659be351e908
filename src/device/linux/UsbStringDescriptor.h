#pragma once
// A USB string descriptor read straight from the device over usbfs, for the strings
// that the HID layer of Linux has no query for (the model tag at index 42).

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zaprix::device::linux_hid {

inline constexpr std::uint16_t LangIdEnglishUs = 0x0409;

struct UsbStringReply {
    // The request went to the device: its answer, or its lack of one, is the device's.
    // False when the node could not be opened or is not the expected device.
    bool asked = false;
    std::optional<std::u16string> text;
};

// GET_DESCRIPTOR(string, index, langId) on the usbfs node, sent only when the node's
// device descriptor names the expected vendor and product: a USB address is reused
// once its device is gone, and the request must not reach whatever took it. Nothing
// when the node cannot be opened for writing (no access) or the device gives no
// valid descriptor; a device that does not answer costs the one-second timeout.
[[nodiscard]] UsbStringReply ReadUsbString(const std::string& usbfsNode, std::uint16_t vendor, std::uint16_t product,
                                           std::uint8_t index, std::uint16_t langId = LangIdEnglishUs);

// The text of a string descriptor's bytes as the device sent them.
[[nodiscard]] std::optional<std::u16string> DecodeStringDescriptor(std::span<const std::uint8_t> bytes);

}  // namespace zaprix::device::linux_hid
