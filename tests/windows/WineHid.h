#pragma once
// Wine's own HID interfaces (a virtual mouse and keyboard of vendor 0x845E), found
// and opened through the platform under test, and what the system itself says of a
// handle.

#include "device/HidPlatform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zaprix::test {

inline constexpr std::uint16_t WineVendorId = 0x845E;

// The paths of the present HID interfaces, in enumeration order.
[[nodiscard]] std::vector<std::string> HidDevicePaths(device::HidPlatform& platform);

// Opened as the application opens a board: read and write, shared, not inheritable.
[[nodiscard]] device::Handle OpenDevice(device::HidPlatform& platform, const std::string& path,
                                        std::uint32_t flags);

// Wine's devices are the ones these tests know; on Windows itself the HID devices are
// whatever the machine has (mice and keyboards cannot even be opened for writing).
[[nodiscard]] bool RunningUnderWine();

// True while the system still knows the handle, whatever the backend's books say.
[[nodiscard]] bool SystemHandleIsOpen(device::Handle handle);
// True when a child process the program started would get the handle too.
[[nodiscard]] bool SystemHandleIsInheritable(device::Handle handle);

}  // namespace zaprix::test
