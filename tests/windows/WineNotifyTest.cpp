// Word of HID interfaces arriving and leaving, on the real platform: the registration
// with the system, and what the platform makes of the messages the system sends. Wine
// offers no way to plug a HID device in, so the messages are sent here as the system
// sends them.

#include "WineHid.h"
#include "device/windows/WindowsPlatform.h"
#include "device/windows/SystemHeaders.h"

#include <gtest/gtest.h>

namespace zaprix::test {
namespace {

using device::win::WindowsPlatform;

// Message-only windows are found across every process of the desktop, and CTest runs
// other programs with a platform of their own beside this one: only ours counts.
HWND NotificationWindow() {
    HWND window = nullptr;
    while ((window = ::FindWindowExA(HWND_MESSAGE, window, WindowsPlatform::NotificationWindowClass, nullptr))) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        if (process == ::GetCurrentProcessId()) return window;
    }
    return nullptr;
}

LRESULT Send(WPARAM event, DWORD deviceType) {
    DEV_BROADCAST_DEVICEINTERFACE_A broadcast{};
    broadcast.dbcc_size = sizeof broadcast;
    broadcast.dbcc_devicetype = deviceType;
    ::HidD_GetHidGuid(&broadcast.dbcc_classguid);
    return ::SendMessageA(NotificationWindow(), WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&broadcast));
}

TEST(WineNotify, ArrivalsAndRemovalsOfInterfacesAreCountedAndNothingElse) {
    {
        WindowsPlatform platform;
        ASSERT_TRUE(platform.DeviceNotifications());
        ASSERT_NE(NotificationWindow(), nullptr);
        const std::uint64_t before = platform.DeviceChanges();
        EXPECT_EQ(Send(DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE), TRUE);
        EXPECT_EQ(platform.DeviceChanges(), before + 1);
        EXPECT_EQ(Send(DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE), TRUE);
        EXPECT_EQ(platform.DeviceChanges(), before + 2);
        // A volume arriving, or the system's bare "something changed", is not an interface.
        (void)Send(DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME);
        (void)::SendMessageA(NotificationWindow(), WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        EXPECT_EQ(platform.DeviceChanges(), before + 2);
        // A quiet count costs no wait.
        EXPECT_EQ(platform.DeviceChanges(), before + 2);
    }
    // The window goes with its platform, and a second platform makes its own.
    EXPECT_EQ(NotificationWindow(), nullptr);
    WindowsPlatform again;
    EXPECT_TRUE(again.DeviceNotifications());
    EXPECT_NE(NotificationWindow(), nullptr);
}

}  // namespace
}  // namespace zaprix::test
