// The application's scan and connection on the real platform, where the only HID
// interfaces are Wine's virtual mouse and keyboard: neither is a board, each is
// opened and closed, and nothing is left open.

#include "CountingPlatform.h"
#include "RecordingView.h"
#include "WineHid.h"
#include "app/DeviceLink.h"
#include "app/LinkController.h"
#include "device/BoardMatch.h"
#include "device/Enumeration.h"
#include "device/windows/WindowsPlatform.h"
#include "protocol/DeviceText.h"

#include <gtest/gtest.h>

#include <array>

namespace zaprix::test {
namespace {

using namespace zaprix::device;

class WineScan : public testing::Test {
protected:
    void SetUp() override {
        if (!RunningUnderWine()) GTEST_SKIP() << "needs Wine's virtual HID devices";
    }

    // Every handle handed out is closed: in the books, and by the system's account.
    void ExpectNothingOpen() {
        EXPECT_EQ(counting_.LiveHandles(), 0);
        EXPECT_EQ(counting_.LiveSets(), 0u);
        for (const auto& opened : counting_.Opens()) {
            EXPECT_FALSE(SystemHandleIsOpen(opened.handle)) << opened.path;
        }
    }

    // Both of Wine's devices were opened, their attributes read, and they were closed.
    void ExpectBothWineDevicesExamined() {
        std::size_t wineDevices = 0;
        for (const auto& attributes : counting_.AttributesRead()) {
            if (attributes.VendorID == WineVendorId) ++wineDevices;
        }
        EXPECT_GE(wineDevices, 2u);
        EXPECT_EQ(counting_.FailedOpens(), 0u);
        // Another vendor's device never has the board's model tag asked of it.
        EXPECT_EQ(counting_.IndexedStringQueries(), 0u);
    }

    win::WindowsPlatform system_;
    CountingPlatform counting_{system_};
    app::DeviceLink link_;
    RecordingView view_;
    app::LinkController controller_{counting_, link_, view_};
};

TEST_F(WineScan, ScanListsNeitherDeviceAndClosesEach) {
    controller_.ListBoards();

    EXPECT_TRUE(view_.serials.empty());
    EXPECT_FALSE(view_.listEnabled);
    EXPECT_TRUE(link_.ScanComplete);
    EXPECT_TRUE(link_.EnumerationEnded);
    EXPECT_GE(counting_.Opens().size(), 2u);
    ExpectBothWineDevicesExamined();
    ExpectNothingOpen();
    EXPECT_EQ(link_.FeatureHandle, InvalidHandle);
    EXPECT_EQ(link_.DeviceInfoSet, InvalidHandle);
}

// The program starts no child, and none would get a handle to a board: every device
// the scan opens, and an event made as the read channel makes its own, are created
// not inheritable.
TEST_F(WineScan, NothingTheLinkCreatesIsInheritable) {
    controller_.ListBoards();
    ASSERT_GE(counting_.Opens().size(), 2u);
    for (const auto& opened : counting_.Opens()) EXPECT_FALSE(opened.inheritable) << opened.path;
    const Handle event = counting_.CreateEventA(&link_.SecurityAttributes, true, true, "");
    ASSERT_NE(event, InvalidHandle);
    EXPECT_FALSE(SystemHandleIsInheritable(event));
    EXPECT_NE(counting_.CloseHandle(event), 0);
    // Not the system's account here: making an event with a name (even an empty one)
    // opens the process's object directory, which may take a closed device's value.
    EXPECT_EQ(counting_.LiveHandles(), 0);
}

// The command line's survey walks the same interfaces and opens each as the window's
// scan does: not inheritable either, and every one closed again.
TEST_F(WineScan, TheSurveyOpensNothingInheritable) {
    const auto survey = SurveyInterfaces(counting_);
    ASSERT_GE(counting_.Opens().size(), 2u);
    for (const auto& opened : counting_.Opens()) EXPECT_FALSE(opened.inheritable) << opened.path;
    std::size_t opened = 0;
    for (const auto& finding : survey) opened += finding.opened ? 1 : 0;
    EXPECT_EQ(opened, counting_.Opens().size());
    ExpectBothWineDevicesExamined();
    ExpectNothingOpen();
}

// Wine's devices do have a serial number; a user who picked it still opens nothing,
// because neither is a board.
TEST_F(WineScan, StartUpConnectsToNothingWhateverSerialIsPicked) {
    std::string wineSerial;
    {
        win::WindowsPlatform probe;
        const Handle device = OpenDevice(probe, HidDevicePaths(probe).at(0), FileFlags::None);
        std::array<std::uint8_t, StringBufferSize> buffer{};
        ASSERT_NE(probe.HidD_GetSerialNumberString(device, buffer.data(), StringQueryLength), 0);
        wineSerial = protocol::DeviceText(buffer);
        EXPECT_NE(probe.CloseHandle(device), 0);
    }

    for (const std::string& picked : {std::string(), wineSerial}) {
        SCOPED_TRACE("picked \"" + picked + "\"");
        view_.picked = picked;
        controller_.Start();
        EXPECT_FALSE(link_.Connected);
        EXPECT_FALSE(controller_.OpenSelectedBoard());
        EXPECT_TRUE(view_.serials.empty());
        EXPECT_EQ(link_.ReadHandle, InvalidHandle);
        EXPECT_EQ(counting_.EventsMade(), 0u) << "a read channel was set up";
        EXPECT_EQ(counting_.LivePreparsed(), 0u);
        controller_.Shutdown();
        ExpectBothWineDevicesExamined();
        ExpectNothingOpen();
    }
}

}  // namespace
}  // namespace zaprix::test
