#pragma once
// Wine's own HID interfaces (a virtual mouse and keyboard of vendor 0x845E), found
// and opened through the platform under test, and what the system itself says of a
// handle.

#include "device/HidPlatform.h"

#include <cstdint>
#include <cstddef>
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

// The platform's message-only notification window of this process, or nullptr.
// Message-only windows are found across every process of the desktop, and CTest runs
// other programs with a platform of their own beside this one: only ours counts.
[[nodiscard]] void* NotificationWindow();
// Sends WM_DEVICECHANGE to that window as the system sends it: the event (arrival,
// removal) with a broadcast header of the given device type for the HID class. Gives
// the window's answer.
std::intptr_t SendDeviceChange(std::uintptr_t event, std::uint32_t deviceType);

}  // namespace zaprix::test
