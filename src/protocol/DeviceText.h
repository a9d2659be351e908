#pragma once
// Text from the board's HID strings. Every platform hands a string over as UTF-16LE
// code units in the caller's buffer, NUL-terminated when the terminator fits; a USB
// string descriptor holds at most 126 code units, so a query given StringQueryLength
// bytes always gets the whole string and its terminator.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zaprix::protocol {

// The code units up to the first zero unit, or to the buffer's end, as UTF-8; an odd
// last byte is no code unit and is ignored. A board may send anything: a surrogate
// without its partner becomes U+FFFD, so the text is always valid UTF-8.
[[nodiscard]] std::string DeviceText(std::span<const std::uint8_t> stringBuffer);

}  // namespace zaprix::protocol
