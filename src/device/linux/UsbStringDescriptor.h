#pragma once
// A USB string descriptor read straight from the device over usbfs, for the strings
// that the HID layer of Linux has no query for (the model tag at index 42).

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zaprix::device::linux_hid {

inline constexpr std::uint16_t LangIdEnglishUs = 0x0409;

// GET_DESCRIPTOR(string, index, langId) on the usbfs node. Nothing when the node
// cannot be opened for writing (no access) or the device gives no valid descriptor.
[[nodiscard]] std::optional<std::u16string> ReadUsbString(const std::string& usbfsNode, std::uint8_t index,
                                                          std::uint16_t langId = LangIdEnglishUs);

// The text of a string descriptor's bytes as the device sent them.
[[nodiscard]] std::optional<std::u16string> DecodeStringDescriptor(std::span<const std::uint8_t> bytes);

}  // namespace zaprix::device::linux_hid
