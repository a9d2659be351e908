// The board as a USB device (gadgetfs on dummy_hcd, driven by usbcore and usbhid), with
// the real window offscreen on the real backend: what only a USB board has, its
// manufacturer string, its firmware version from bcdDevice, the model tag read over
// usbfs and feature reports as control transfers.

#include "GadgetBoard.h"
#include "Guest.h"
#include "UhidBoard.h"
#include "device/linux/HidrawPlatform.h"
#include "device/linux/HidrawSysfs.h"
#include "protocol/FeatureFrame.h"
#include "ui/Controls.h"
#include "ui/frmMain.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace zaprix::vmtest {
namespace {

using namespace std::chrono_literals;

// Enumeration and usbhid's probe run at the emulated machine's pace, slower still
// while dummy_hcd polls: generous bounds, met by events, never slept out.
constexpr auto Arrival = 60s;

class UsbBoardSuite : public ::testing::Test {
protected:
    void TearDown() override {
        CloseWindow();
        board.Unplug();
        // The next test's board must not find this one still leaving.
        EXPECT_TRUE(WaitUntil([&] { return Gone(board.Identity().serial); }, Arrival));
    }

    // Neither the node nor the kernel's record of it is left.
    static bool Gone(const std::string& serial) {
        const device::linux_hid::HidrawSysfs sysfs;
        for (const auto& node : sysfs.Nodes()) {
            const auto hid = sysfs.HidDevice(node);
            if (hid && sysfs.Serial(*hid) == serial) return false;
        }
        return true;
    }

    void PlugAndWait() {
        ASSERT_TRUE(board.Plug());
        ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf(board.Identity().serial).has_value(); }, Arrival))
            << "no hidraw node for the USB board";
    }

    void OpenWindow() {
        window = std::make_unique<ui::frmMain>(platform);
        window->Form_Load();
    }
    void CloseWindow() {
        if (!window) return;
        window->Form_Unload();
        window.reset();
        EXPECT_EQ(platform.OpenFileCount(), 0u);
        EXPECT_EQ(platform.OpenSetCount(), 0u);
        EXPECT_EQ(platform.LivePreparsedCount(), 0u);
    }

    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = Arrival) {
        return WaitUntil(done, bound, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); });
    }

    template <class T>
    T* Find(const char* name) const {
        T* widget = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    ui::DropDownList* List(const char* name) const { return Find<ui::DropDownList>(name); }
    ui::CheckBoxControl* Box(const char* name) const { return Find<ui::CheckBoxControl>(name); }
    std::string Text(const char* label) const { return Find<QLabel>(label)->text().toStdString(); }

    GadgetBoard board{GadgetIdentity{.serial = "ZX-USB-0013"}};
    device::linux_hid::HidrawPlatform platform;
    std::unique_ptr<ui::frmMain> window;
};

struct IdentityCase {
    const char* what;
    GadgetIdentity identity;
    bool listed;
    const char* version;  // the label as shown
    bool gatesOpen;       // rotary start and self-diagnostic
};

TEST_F(UsbBoardSuite, FoundByTagOrProductIdWithItsStringsAndVersionGates) {
    const IdentityCase cases[] = {
        {"tagged, product ID outside both ranges, firmware 1.3",
         {.serial = "ZX-USB-TAG", .productId = 5000, .firmware = 0x0103}, true, " 1.3", true},
        {"no tag, product ID in range B, firmware 1.1",
         {.serial = "ZX-USB-PID", .modelTag = std::nullopt, .productId = 4432, .firmware = 0x0101}, true, " 1.1",
         false},
        {"no tag, product ID outside both ranges",
         {.serial = "ZX-USB-NONE", .modelTag = std::nullopt, .productId = 5000}, false, "", false},
    };
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(c.what);
        board.SetIdentity(c.identity);
        PlugAndWait();
        OpenWindow();
        ui::DropDownList* serNo = List("SerNo");
        if (!c.listed) {
            EXPECT_EQ(serNo->count(), 0);
            EXPECT_FALSE(window->Link().Connected);
        } else {
            ASSERT_EQ(serNo->count(), 1);
            EXPECT_EQ(serNo->itemText(0).toStdString(), c.identity.serial);
            ASSERT_TRUE(window->Link().Connected);
            EXPECT_EQ(window->Link().Attributes.ProductID, c.identity.productId);
            EXPECT_EQ(window->Link().Attributes.VersionNumber, c.identity.firmware);
            EXPECT_EQ(window->Link().Capabilities.FeatureReportByteLength, 65);
            EXPECT_EQ(window->Link().Capabilities.InputReportByteLength, 17);
            EXPECT_EQ(Text("lblManuf"), " ZAPRIX");
            EXPECT_EQ(Text("lblProduct"), " ZAPRIX USB input interface");
            EXPECT_EQ(Text("lblVersion"), c.version);
            EXPECT_EQ(List("RotStart")->isEnabled(), c.gatesOpen);
            EXPECT_EQ(Find<QPushButton>("Selftest")->isEnabled(), c.gatesOpen);
        }
        CloseWindow();
        board.Unplug();
        ASSERT_TRUE(WaitUntil([&] { return Gone(c.identity.serial); }, Arrival));
    }
}

// A write and its read-back straight after it, as the window and the command line
// send them, over and over: the host's SET completes as soon as gadgetfs has taken its
// data, so the board's reader has only until the next request to see it.
TEST_F(UsbBoardSuite, EveryWriteOfWritesAndReadsBackToBackReachesTheBoard) {
    PlugAndWait();
    const std::string node = *HidrawNodeOf(board.Identity().serial);
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0) << node;
    constexpr int Rounds = 300;
    int failedCalls = 0;
    int lastCorrect = 0;
    for (int i = 0; i < Rounds; ++i) {
        std::array<std::uint8_t, 65> report{};  // report ID 0, then the frame
        report[1] = protocol::SetPrefix;
        report[2] = 0x40;
        report[3] = static_cast<std::uint8_t>(i % 250 + 1);
        if (::ioctl(fd, HIDIOCSFEATURE(report.size()), report.data()) < 0) ++failedCalls;
        std::array<std::uint8_t, 65> answer{};
        if (::ioctl(fd, HIDIOCGFEATURE(answer.size()), answer.data()) < 0) ++failedCalls;
        board.WithModel([&](device::sim::SimulatedBoard& m) {
            if (m.Register(0x40) == report[3]) ++lastCorrect;
        });
    }
    ::close(fd);
    EXPECT_EQ(failedCalls, 0);
    EXPECT_EQ(lastCorrect, Rounds) << "writes the board did not see";
    board.WithModel([&](device::sim::SimulatedBoard& m) { EXPECT_EQ(m.SettingWrites(), Rounds); });
    EXPECT_EQ(board.Ep0Faults(), 0);
}

TEST_F(UsbBoardSuite, SettingsSelfDiagnosticTilesAndReplugOnTheRealWindow) {
    board.WithModel([](device::sim::SimulatedBoard& m) {
        m.SetEncoderMode(5, 8);   // "1:4"
        m.SetRegister(0x40, 3);   // 24 ms
        m.SetInverted(10, true);  // box 9
        m.SetRegister(0x4D, 1);
        m.SetRegister(0x4E, 5);
        m.selfTestVerdict = 7;
    });
    PlugAndWait();
    OpenWindow();
    ASSERT_TRUE(window->Link().Connected);
    EXPECT_EQ(List("Enc5")->currentIndex(), 3);
    EXPECT_EQ(List("Delay")->currentIndex(), 2);
    EXPECT_EQ(List("RotStart")->currentIndex(), 5);
    EXPECT_TRUE(Box("Check1_9")->isChecked());
    EXPECT_TRUE(Box("RotaryPulse")->isChecked());

    // The user's change, one SET_REPORT, and the board holds it.
    ui::DropDownList* enc5 = List("Enc5");
    enc5->setCurrentIndex(2);
    emit enc5->activated(2);
    board.WithModel([](device::sim::SimulatedBoard& m) { EXPECT_EQ(m.EncoderMode(5), 4); });

    Find<QPushButton>("Selftest")->click();
    EXPECT_EQ(Text("TestResult"), "Failed on B7");
    board.WithModel([](device::sim::SimulatedBoard& m) { EXPECT_EQ(m.SelfTests(), 1); });

    // Tiles from the interrupt endpoint's reports.
    board.WithModel([](device::sim::SimulatedBoard& m) {
        m.SetPressed(2, true);
        m.SetPressed(127, true);
    });
    monitor::IndicatorGrid& grid = window->Grid();
    ASSERT_TRUE(RunUntil([&] { return grid.ShowsPressed(1) && grid.ShowsPressed(126); })) << "tiles not painted";
    EXPECT_FALSE(grid.ShowsPressed(0));
    board.WithModel([](device::sim::SimulatedBoard& m) { m.SetPressed(2, false); });
    ASSERT_TRUE(RunUntil([&] { return !grid.ShowsPressed(1); })) << "release not painted";

    // Unplugged: the gadget unbound, the hidraw node gone, the window's read fails.
    board.Unplug();
    ASSERT_TRUE(RunUntil([&] { return !window->Link().Connected; })) << "the link outlived the board";
    EXPECT_EQ(List("SerNo")->count(), 0);

    // Plugged in again, on a new device number: the window's own timer reopens it.
    board.WithModel([](device::sim::SimulatedBoard& m) { m.SetPressed(64, true); });
    ASSERT_TRUE(board.Plug());
    ASSERT_TRUE(RunUntil([&] { return window->Link().Connected && window->Link().SettingsLoaded; }))
        << "the window did not reopen the board";
    EXPECT_EQ(List("Enc5")->currentIndex(), 2);  // the board kept the user's change
    EXPECT_EQ(Text("lblVersion"), " 1.3");
    ASSERT_TRUE(RunUntil([&] { return grid.ShowsPressed(63); })) << "no tiles after the reopening";
    EXPECT_EQ(board.Ep0Faults(), 0);
}

TEST_F(UsbBoardSuite, BesideAUhidBoardBothListedTheLastSelectedAndSwitched) {
    UhidBoard other{UhidIdentity{.serial = "ZX-UHID-0002"}};
    ASSERT_TRUE(other.Create());
    ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf("ZX-UHID-0002").has_value(); }, Arrival));
    PlugAndWait();
    OpenWindow();
    ui::DropDownList* serNo = List("SerNo");
    ASSERT_EQ(serNo->count(), 2);
    EXPECT_TRUE(serNo->isEnabled());
    EXPECT_EQ(serNo->currentIndex(), 1);
    const std::string last = serNo->itemText(1).toStdString();
    const std::string first = serNo->itemText(0).toStdString();
    EXPECT_EQ(std::set<std::string>({first, last}), std::set<std::string>({"ZX-USB-0013", "ZX-UHID-0002"}));
    // Only the USB board has a manufacturer string, hence a version label.
    auto shownIsUsb = [&] { return Text("lblVersion") == " 1.3"; };
    ASSERT_TRUE(window->Link().Connected);
    EXPECT_EQ(shownIsUsb(), last == "ZX-USB-0013");

    serNo->SetListIndex(0);  // the user picks the other board
    ASSERT_TRUE(window->Link().Connected);
    EXPECT_EQ(shownIsUsb(), first == "ZX-USB-0013");
    EXPECT_EQ(platform.OpenFileCount(), 2u);
    serNo->SetListIndex(1);
    ASSERT_TRUE(window->Link().Connected);
    EXPECT_EQ(shownIsUsb(), last == "ZX-USB-0013");
    CloseWindow();
    other.Destroy();
}

// A board that reports only when a button changes: the window's reads find nothing
// for many ticks, and the link must hold through them.
TEST_F(UsbBoardSuite, ABoardReportingOnlyChangesKeepsItsLink) {
    GadgetBoard quiet{GadgetIdentity{.serial = "ZX-USB-QUIET"}, InputReports::OnChange};
    ASSERT_TRUE(quiet.Plug());
    ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf("ZX-USB-QUIET").has_value(); }, Arrival));
    OpenWindow();
    ASSERT_TRUE(window->Link().Connected);
    int ticks = 0;
    int drops = 0;
    QObject::connect(window->Timer(), &QTimer::timeout, [&] {
        ++ticks;
        if (!window->Link().Connected) ++drops;
    });
    // Counted in the window's own poll ticks, not in time: the emulated machine's pace varies.
    // Every tick's read finds nothing; the first such read would close a link that
    // took it for a lost board. (A tick takes about 250 ms here: dummy_hcd's frame
    // timer runs while usbhid's interrupt transfer waits for data.)
    ASSERT_TRUE(RunUntil([&] { return ticks >= 10; })) << "the poll timer stopped";
    EXPECT_EQ(drops, 0);
    EXPECT_EQ(quiet.InputReportsSent(), 0);
    quiet.WithModel([](device::sim::SimulatedBoard& m) { m.SetPressed(3, true); });
    ASSERT_TRUE(RunUntil([&] { return window->Grid().ShowsPressed(2); })) << "the change was not painted";
    EXPECT_EQ(quiet.InputReportsSent(), 1);
    const int before = ticks;
    ASSERT_TRUE(RunUntil([&] { return ticks >= before + 5; }));
    EXPECT_EQ(drops, 0);
    EXPECT_TRUE(window->Grid().ShowsPressed(2));  // the tile keeps the last report's state
    CloseWindow();
    quiet.Unplug();
}

// What a feature read gives when the board does not give the report: a stall is
// EPIPE at once; a board that stopped answering is ETIMEDOUT after usbcore's 5 s.
// Either way the backend's read fails and the board serves again afterwards.
TEST_F(UsbBoardSuite, AFeatureReadRefusedOrUnansweredFails) {
    PlugAndWait();
    const std::string node = *HidrawNodeOf(board.Identity().serial);
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A node held open keeps the departing device in sysfs: closed whatever fails.
    const std::unique_ptr<const int, void (*)(const int*)> closer(&fd, [](const int* f) { ::close(*f); });
    auto get = [&] {
        std::array<std::uint8_t, 65> report{};
        const int n = ::ioctl(fd, HIDIOCGFEATURE(report.size()), report.data());
        return n < 0 ? -errno : n;
    };
    EXPECT_EQ(get(), 65);
    board.SetRefusing(true);
    EXPECT_EQ(get(), -EPIPE);
    board.SetRefusing(false);
    board.SetAnswering(false);
    EXPECT_EQ(get(), -ETIMEDOUT);
    board.SetAnswering(true);
    EXPECT_TRUE(WaitUntil([&] { return get() == 65; }, 20s)) << "the board did not serve again";

    // Through the backend: the read fails, and says so.
    board.SetRefusing(true);
    const device::Handle h =
        platform.CreateFileA(node, device::Access::GenericRead | device::Access::GenericWrite,
                             device::Share::Read | device::Share::Write, nullptr, device::Disposition::OpenExisting,
                             device::FileFlags::None);
    ASSERT_NE(h, device::InvalidHandle);
    std::array<std::uint8_t, 65> page{};
    EXPECT_EQ(platform.HidD_GetFeature(h, page.data(), 65), 0);
    board.SetRefusing(false);
    EXPECT_NE(platform.HidD_GetFeature(h, page.data(), 65), 0);
    EXPECT_NE(platform.CloseHandle(h), 0);
}

}  // namespace
}  // namespace zaprix::vmtest
