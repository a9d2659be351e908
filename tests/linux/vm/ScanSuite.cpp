// The scan on the VM's kernel: which devices it opens, whose serial it believes, and
// how it hears of boards arriving and leaving, with uhid devices that count the opens
// the kernel passes on to them.

#include "Guest.h"
#include "RecordingView.h"
#include "UhidBoard.h"
#include "app/DeviceLink.h"
#include "app/LinkController.h"
#include "app/LinkView.h"
#include "device/linux/HidrawPlatform.h"
#include "device/linux/Hotplug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zaprix::vmtest {
namespace {

using namespace std::chrono_literals;

class ScanSuite : public ::testing::Test {
protected:
    // One poll tick's listing, as the window's poll makes it: with a board open the
    // list is refreshed when word came, else the boards are listed and one opened.
    // The read is left out: what a tick makes of a read that found nothing queued is
    // the link's business, not the listing's.
    void Tick() {
        if (link.Connected) {
            controller.RefreshBoardList();
            return;
        }
        link.SettingsLoaded = false;
        controller.ListBoards();
        link.Connected = controller.OpenSelectedBoard();
    }
    bool Listed(const std::string& serial) const {
        return std::find(view.serials.begin(), view.serials.end(), serial) != view.serials.end();
    }

    std::unique_ptr<device::linux_hid::HidrawPlatform> platform = std::make_unique<device::linux_hid::HidrawPlatform>(
        "/sys", "/dev", device::linux_hid::MakeUdevHotplug());
    app::DeviceLink link;
    test::RecordingView view;
    app::LinkController controller{*platform, link, view};
};

// Another vendor's device is never opened by a scan, whether a board is there or not;
// the board is, and its serial is the kernel's even when its name carries a line that
// looks like one.
TEST_F(ScanSuite, OtherVendorsUnopenedAndTheSerialIsTheKernels) {
    UhidBoard other{UhidIdentity{.name = "Other HID device", .serial = "OTHER-2", .vendor = 0x1209}};
    UhidBoard board{UhidIdentity{.name = "Evil\nHID_UNIQ=SPOOFED", .serial = "ZX-REAL-1"}};
    ASSERT_TRUE(other.Create());
    ASSERT_TRUE(board.Create());
    ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf("OTHER-2").has_value(); }, 20s));
    // The board's node is found by the scan itself, not by its serial in sysfs.
    ASSERT_TRUE(WaitUntil([&] { return !view.serials.empty(); }, 20s, [&] { controller.ListBoards(); }));

    controller.Start();
    EXPECT_EQ(view.serials, std::vector<std::string>{"ZX-REAL-1"});
    EXPECT_TRUE(link.Connected);
    for (int i = 0; i < 5; ++i) Tick();
    controller.Teardown();
    board.Destroy();
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_FALSE(link.Connected);
    controller.Shutdown();

    EXPECT_GT(board.Opens(), 0);  // the count works
    EXPECT_EQ(other.Opens(), 0);
    EXPECT_EQ(other.Closes(), 0);
}

// With no board, passes read sysfs again only when the kernel tells of a node
// arriving or leaving; a board plugged in is found by the next pass after that, and
// one plugged in while it is open joins the list without touching the link.
TEST_F(ScanSuite, NoBoardPassesKeepTheListingAndStillFindABoardPluggedIn) {
    ASSERT_TRUE(platform->DeviceNotifications()) << "no udev monitor in the VM";
    controller.Start();
    ASSERT_FALSE(link.Connected);
    // Word of devices of earlier tests may still come in; then it settles.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto before = platform->ListingReads();
            for (int i = 0; i < 20; ++i) Tick();
            return platform->ListingReads() == before;
        },
        20s));
    const auto opens = platform->NodeOpens();
    for (int i = 0; i < 50; ++i) Tick();
    EXPECT_EQ(platform->NodeOpens(), opens);

    UhidBoard first{UhidIdentity{.serial = "ZX-HOT-1"}};
    ASSERT_TRUE(first.Create());
    ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf("ZX-HOT-1").has_value(); }, 20s));
    // The node is there; the word of it follows it at once.
    ASSERT_TRUE(WaitUntil([&] { return link.Connected; }, 2s, [&] { Tick(); }));
    EXPECT_EQ(view.serials, std::vector<std::string>{"ZX-HOT-1"});
    const auto feature = link.FeatureHandle;
    const auto read = link.ReadHandle;

    UhidBoard second{UhidIdentity{.serial = "ZX-HOT-2", .product = 4432}};
    ASSERT_TRUE(second.Create());
    ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf("ZX-HOT-2").has_value(); }, 20s));
    ASSERT_TRUE(WaitUntil([&] { return Listed("ZX-HOT-2"); }, 2s, [&] { Tick(); }));
    EXPECT_EQ(view.serials, (std::vector<std::string>{"ZX-HOT-1", "ZX-HOT-2"}));
    EXPECT_EQ(view.SelectedSerial(), "ZX-HOT-1");
    EXPECT_TRUE(link.Connected);
    EXPECT_EQ(link.FeatureHandle, feature);
    EXPECT_EQ(link.ReadHandle, read);

    second.Destroy();
    ASSERT_TRUE(WaitUntil([&] { return !Listed("ZX-HOT-2"); }, 2s, [&] { Tick(); }));
    EXPECT_EQ(link.FeatureHandle, feature);
    controller.Shutdown();
    EXPECT_EQ(platform->OpenFileCount(), 0u);
    EXPECT_EQ(platform->OpenSetCount(), 0u);
}

}  // namespace
}  // namespace zaprix::vmtest
