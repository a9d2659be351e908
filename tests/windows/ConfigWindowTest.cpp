// The window as zaprix-config composes it, on the system's own HID platform: under
// Wine, that platform holds Wine's virtual mouse and keyboard, and the serial-number
// list must offer neither.

#include "WineHid.h"
#include "device/SystemPlatform.h"
#include "ui/frmMain.h"

#include <QComboBox>
#include <QCoreApplication>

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

}  // namespace
}  // namespace zaprix::test
