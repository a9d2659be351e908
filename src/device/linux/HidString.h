#pragma once
// Strings handed back as the HID string queries of Windows hand them: UTF-16LE code
// units in the caller's buffer, NUL-terminated when the terminator fits.

#include "device/HidPlatform.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zaprix::device::linux_hid {

// sysfs keeps the USB strings as UTF-8 (the kernel converted them from UTF-16). A
// malformed sequence becomes U+FFFD rather than ending the string.
[[nodiscard]] std::u16string Utf8ToUtf16(std::string_view utf8);

// The kernel keeps a HID device's serial (its uniq, HID_UNIQ) in a field of 64 bytes:
// converting the UTF-16 descriptor, it writes at most 63 bytes of UTF-8 and leaves out
// a character that does not fit in what is left (a shorter one after it may still
// fit). This is what that field holds for a serial whose whole UTF-8 is `whole`.
inline constexpr std::size_t KernelUniqBytes = 63;
[[nodiscard]] std::string KernelUniq(std::string_view whole);

// Copies whole code units while they fit in bufferLength bytes, then the terminator if
// it fits. Bytes past what is written are left as the caller had them. Non-zero.
Result CopyHidString(std::u16string_view text, void* buffer, std::uint32_t bufferLength);

}  // namespace zaprix::device::linux_hid
