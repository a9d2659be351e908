// The application's Qt-free link code on the real backend, against a uhid board on
// the VM's kernel: enumeration, lengths, read-back, a write, input, unplug and replug.

#include "Guest.h"
#include "RecordingView.h"
#include "UhidBoard.h"
#include "app/DeviceLink.h"
#include "app/LinkController.h"
#include "app/LinkView.h"
#include "device/BoardMatch.h"
#include "device/linux/HidrawPlatform.h"
#include "protocol/ReadBack.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace zaprix::vmtest {
namespace {

using namespace std::chrono_literals;
using device::Handle;
using device::InvalidHandle;

class DeviceSuite : public ::testing::Test {
protected:
    void SetUp() override {
        board.WithModel([](device::sim::SimulatedBoard& m) {
            m.SetEncoderMode(1, 2);
            m.SetEncoderMode(5, 8);
            m.SetEncoderMode(16, 4);
            m.SetRegister(0x40, 10);  // pulse width 80 ms
            m.SetInverted(1, true);
            m.SetInverted(10, true);
            m.SetInverted(32, true);
            m.SetRegister(0x4D, 1);  // rotary pulses on
            m.SetRegister(0x4E, 5);  // rotary start at position 5
        });
        ASSERT_TRUE(board.Create());
        ASSERT_TRUE(other.Create());
        ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf(serial).has_value(); }, 20s)) << "no hidraw node";
        ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf("OTHER-1").has_value(); }, 20s));
    }

    // One poll tick's link decision, as the window's poll makes it.
    bool Tick() {
        if (link.Connected) {
            std::array<std::uint8_t, 1001> buffer{};
            std::uint32_t read = 0;
            if (platform.ReadFile(link.ReadHandle, buffer.data(), 1000, &read, &link.ReadOverlapped) != 0) return true;
            controller.Teardown();
        }
        link.SettingsLoaded = false;
        controller.ListBoards();
        link.Connected = controller.OpenSelectedBoard();
        return link.Connected;
    }

    void ExpectCleanBooks() const {
        EXPECT_EQ(platform.OpenFileCount(), link.Connected ? 2u : 0u);
        EXPECT_EQ(platform.OpenSetCount(), 0u);
        EXPECT_EQ(platform.LivePreparsedCount(), 0u);
        EXPECT_LE(platform.EventCount(), 1u);
    }

    const std::string serial = "ZX-E2E-0001";
    UhidBoard board{UhidIdentity{.serial = serial}};
    // Another vendor's device with a product ID in the board's range: never listed.
    UhidBoard other{UhidIdentity{.name = "Other HID device", .serial = "OTHER-1", .vendor = 0x1209}};
    device::linux_hid::HidrawPlatform platform;
    app::DeviceLink link;
    test::RecordingView view;
    app::LinkController controller{platform, link, view};
};

TEST_F(DeviceSuite, BoardListedBySerialWithItsAttributesAndLengths) {
    controller.Start();
    EXPECT_EQ(view.serials, std::vector<std::string>{serial});
    ASSERT_TRUE(link.Connected);
    EXPECT_EQ(link.Attributes.VendorID, 0x5E3A);
    EXPECT_EQ(link.Attributes.ProductID, 4416);
    // uhid has no USB parent: the version comes from the input device.
    EXPECT_EQ(link.Attributes.VersionNumber, 0x0110);
    EXPECT_EQ(link.Capabilities.InputReportByteLength, 17);
    EXPECT_EQ(link.Capabilities.FeatureReportByteLength, 65);
    EXPECT_EQ(link.Capabilities.OutputReportByteLength, 0);
    EXPECT_EQ(link.Capabilities.UsagePage, 0x01);
    EXPECT_EQ(link.Capabilities.Usage, 0x04);
    EXPECT_NE(link.ReadEvent, InvalidHandle);
    EXPECT_EQ(link.ReadOverlapped.hEvent, link.ReadEvent);

    // Neither the model tag nor the USB strings exist without a USB device: each query
    // fails and the board matched by its product ID.
    std::array<std::uint8_t, 201> buffer{};
    EXPECT_EQ(platform.HidD_GetIndexedString(link.FeatureHandle, 42, buffer.data(), 100), 0);
    EXPECT_EQ(platform.HidD_GetManufacturerString(link.ReadHandle, buffer.data(), 100), 0);
    EXPECT_EQ(platform.HidD_GetProductString(link.ReadHandle, buffer.data(), 100), 0);
    ExpectCleanBooks();
    controller.Shutdown();
    ExpectCleanBooks();
}

TEST_F(DeviceSuite, SettingsReadBackAndAWriteReachTheBoard) {
    controller.Start();
    ASSERT_TRUE(link.Connected);
    const std::uint16_t length = link.Capabilities.FeatureReportByteLength;
    const auto request = protocol::ReadSettingsRequestFrame(length);
    ASSERT_TRUE(request.has_value());
    std::vector<std::uint8_t> frame = *request;
    // The controller's own load at start-up asked once already.
    int before = 0;
    board.WithModel([&](device::sim::SimulatedBoard& m) { before = m.ReadBackRequests(); });
    ASSERT_NE(platform.HidD_SetFeature(link.FeatureHandle, frame.data(), length), 0);

    std::vector<std::uint8_t> page(length, 0);
    int general = 0, encoder = 0;
    for (int i = 0; i < protocol::ReadBackPageReads; ++i) {
        ASSERT_NE(platform.HidD_GetFeature(link.FeatureHandle, page.data(), length), 0) << "page " << i;
        EXPECT_EQ(page[0], 0) << "report ID byte";
        switch (protocol::KindOf(page)) {
        case protocol::PageKind::General: {
            ++general;
            const auto v = protocol::DecodeGeneralPage(page);
            EXPECT_EQ(v.delaySelection, 9);  // 80 ms
            EXPECT_EQ(v.rotStartSelection, 5);
            EXPECT_EQ(v.rotaryPulse, true);
            for (int box = 0; box < 32; ++box) {
                EXPECT_EQ(v.invert[static_cast<std::size_t>(box)], box == 0 || box == 9 || box == 31) << box;
            }
            break;
        }
        case protocol::PageKind::Encoder: {
            ++encoder;
            const auto v = protocol::DecodeEncoderPage(page);
            for (int n = 0; n < 16; ++n) {
                const int expected = n == 0 ? 1 : n == 4 ? 3 : n == 15 ? 2 : 0;
                EXPECT_EQ(v.modeSelection[static_cast<std::size_t>(n)], expected) << "encoder " << n + 1;
            }
            break;
        }
        case protocol::PageKind::Other: break;
        }
        // Pages are reread without clearing, as the read-back does.
    }
    EXPECT_EQ(general, 1);
    EXPECT_EQ(encoder, 1);
    int requests = 0;
    board.WithModel([&](device::sim::SimulatedBoard& m) { requests = m.ReadBackRequests(); });
    EXPECT_EQ(requests, before + 1);

    // Encoder 5 to "1:2": 00 EE 28 04, the whole frame.
    std::vector<std::uint8_t> write(length, 0);
    write[1] = 0xEE, write[2] = 0x28, write[3] = 0x04;
    ASSERT_NE(platform.HidD_SetFeature(link.FeatureHandle, write.data(), length), 0);
    board.WithModel([](device::sim::SimulatedBoard& m) {
        EXPECT_EQ(m.EncoderMode(5), 4);
        EXPECT_EQ(m.SettingWrites(), 1);  // the load wrote nothing
    });
    controller.Shutdown();
}

TEST_F(DeviceSuite, ButtonStatesArriveInTheWindowsReadLayout) {
    controller.Start();
    ASSERT_TRUE(link.Connected);
    board.WithModel([](device::sim::SimulatedBoard& m) {
        m.SetPressed(1, true);
        m.SetPressed(128, true);
    });
    std::array<std::uint8_t, 1001> buffer{};
    std::uint32_t read = 0;
    std::string layoutFault;
    ASSERT_TRUE(WaitUntil(
        [&] {
            buffer.fill(0xAA);
            read = 0;
            if (platform.ReadFile(link.ReadHandle, buffer.data(), 1000, &read, &link.ReadOverlapped) == 0) {
                return false;
            }
            if (read == 0 || read % 17 != 0 || read > 1000) layoutFault = "read " + std::to_string(read) + " bytes";
            for (std::uint32_t r = 0; r + 17 <= read; r += 17) {
                if (buffer[r] != 0) layoutFault = "report ID byte " + std::to_string(buffer[r]) + " at " + std::to_string(r);
            }
            if (buffer[read] != 0xAA) layoutFault = "written past the reports";
            if (!layoutFault.empty() || read < 17) return true;
            const std::uint32_t newest = read - 17;
            return buffer[newest + 1] == 0x01 && buffer[newest + 16] == 0x80;
        },
        20s))
        << "the pressed buttons never arrived";
    EXPECT_EQ(layoutFault, "");

    // A quiet board: once its queue is drained, a read returns at once with a zero
    // result and the handle stays usable (a blocking read would hang the VM here,
    // until its timeout).
    board.SetReporting(false);
    ASSERT_TRUE(WaitUntil(
        [&] { return platform.ReadFile(link.ReadHandle, buffer.data(), 1000, &read, &link.ReadOverlapped) == 0; },
        20s));
    board.SetReporting(true);
    ASSERT_TRUE(WaitUntil(
        [&] { return platform.ReadFile(link.ReadHandle, buffer.data(), 1000, &read, &link.ReadOverlapped) != 0; },
        20s))
        << "no reports after the board resumed";
    controller.Shutdown();
}

TEST_F(DeviceSuite, UnpluggedBoardIsClosedAndReopenedWhenItComesBack) {
    controller.Start();
    ASSERT_TRUE(link.Connected);
    const Handle event = link.ReadEvent;
    ASSERT_TRUE(WaitUntil([&] { return Tick(); }, 20s)) << "no input from the board";

    board.Destroy();
    // The open handles see the device gone: the read fails and the link is closed.
    ASSERT_TRUE(WaitUntil([&] { return !Tick(); }, 20s)) << "the read went on after the board left";
    EXPECT_FALSE(link.Connected);
    EXPECT_TRUE(view.serials.empty());
    ExpectCleanBooks();

    ASSERT_TRUE(board.Create());
    ASSERT_TRUE(WaitUntil([&] { return Tick(); }, 20s)) << "the board was not reopened";
    EXPECT_EQ(view.serials, std::vector<std::string>{serial});
    EXPECT_EQ(link.Capabilities.FeatureReportByteLength, 65);
    EXPECT_EQ(link.ReadEvent, event);  // one event for the whole run
    // Reopened, its reads deliver again.
    ASSERT_TRUE(WaitUntil([&] { return Tick(); }, 20s));
    ExpectCleanBooks();
    controller.Shutdown();
    ExpectCleanBooks();
}

}  // namespace
}  // namespace zaprix::vmtest
