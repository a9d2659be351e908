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

TEST(WineNotify, ArrivalsAndRemovalsOfInterfacesAreCountedAndToldAndNothingElse) {
    {
        WindowsPlatform platform;
        ASSERT_TRUE(platform.DeviceNotifications());
        ASSERT_NE(NotificationWindow(), nullptr);
        int told = 0;
        platform.SetDeviceChangeHandler([&told] { ++told; });
        const std::uint64_t before = platform.DeviceChanges();
        EXPECT_EQ(SendDeviceChange(DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE), TRUE);
        EXPECT_EQ(platform.DeviceChanges(), before + 1);
        EXPECT_EQ(SendDeviceChange(DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE), TRUE);
        EXPECT_EQ(platform.DeviceChanges(), before + 2);
        // A volume arriving, or the system's bare "something changed", is not an interface.
        (void)SendDeviceChange(DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME);
        (void)::SendMessageA(static_cast<HWND>(NotificationWindow()), WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        EXPECT_EQ(platform.DeviceChanges(), before + 2);
        // A quiet count costs no wait.
        EXPECT_EQ(platform.DeviceChanges(), before + 2);
        // The handler heard of each counted message as it was delivered, and of nothing else.
        EXPECT_EQ(told, 2);
        platform.SetDeviceChangeHandler({});
        EXPECT_EQ(SendDeviceChange(DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE), TRUE);
        EXPECT_EQ(platform.DeviceChanges(), before + 3);
        EXPECT_EQ(told, 2);
    }
    // The window goes with its platform, and a second platform makes its own.
    EXPECT_EQ(NotificationWindow(), nullptr);
    WindowsPlatform again;
    EXPECT_TRUE(again.DeviceNotifications());
    EXPECT_NE(NotificationWindow(), nullptr);
}

}  // namespace
}  // namespace zaprix::test
