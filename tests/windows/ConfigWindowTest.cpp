// The window as zaprix-config composes it, on the system's own HID platform: under
// Wine, that platform holds Wine's virtual mouse and keyboard, and the serial-number
// list must offer neither.

#include "CountingPlatform.h"
#include "WineHid.h"
#include "device/SystemPlatform.h"
#include "device/windows/SystemHeaders.h"
#include "ui/frmMain.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace zaprix::test {
namespace {

TEST(ConfigWindow, ListsNoneOfTheOtherHidDevices) {
    if (!RunningUnderWine()) GTEST_SKIP() << "needs Wine's virtual HID devices";
    const auto platform = device::MakeSystemPlatform();
    // Without them there would be nothing to leave out.
    ASSERT_GE(HidDevicePaths(*platform).size(), 2u) << "Wine lists fewer HID devices than its mouse and keyboard";

    ui::frmMain window(*platform);
    window.Form_Load();
    window.show();
    QCoreApplication::processEvents();

    const auto* serNo = window.findChild<QComboBox*>(QStringLiteral("SerNo"));
    ASSERT_NE(serNo, nullptr);
    EXPECT_EQ(serNo->count(), 0);
    EXPECT_FALSE(serNo->isEnabled());
    EXPECT_FALSE(window.Link().Connected);
    window.close();
}

// Where the system tells of arrivals, the window with no board does not tick: the
// system's message of an arrival lists the interfaces again on the loop's next turn,
// and with still no board among them nothing ticks after it either.
TEST(ConfigWindow, WithNoBoardNothingTicksUntilTheSystemTellsOfAnArrival) {
    if (!RunningUnderWine()) GTEST_SKIP() << "needs Wine's virtual HID devices";
    const auto system = device::MakeSystemPlatform();
    CountingPlatform platform(*system);
    ASSERT_TRUE(platform.DeviceNotifications());
    ui::frmMain window(platform);
    window.Form_Load();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.Timer()->isActive());
    EXPECT_TRUE(window.ArrivalCheck()->isActive());
    const std::size_t asked = platform.AttributesRead().size();
    ASSERT_GT(asked, 0u) << "the start-up asked none of Wine's devices";

    ASSERT_EQ(SendDeviceChange(DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE), TRUE);
    EXPECT_EQ(platform.AttributesRead().size(), asked);  // not inside the message
    QCoreApplication::processEvents();
    EXPECT_GT(platform.AttributesRead().size(), asked);
    EXPECT_FALSE(window.Link().Connected);
    EXPECT_FALSE(window.Timer()->isActive());
    EXPECT_TRUE(window.ArrivalCheck()->isActive());
    window.close();
    EXPECT_EQ(platform.LiveHandles(), 0);
}

}  // namespace
}  // namespace zaprix::test
