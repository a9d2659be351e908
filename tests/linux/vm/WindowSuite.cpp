// The real window, offscreen, on the real backend and the VM's kernel: the serial
// list, the panel filled from the board, a user's change reaching the board, tiles
// painted from input reports, and the window's own poll timer reopening the board
// after it was unplugged and plugged in again.

#include "Guest.h"
#include "UhidBoard.h"
#include "cli/Cli.h"
#include "device/BoardLock.h"
#include "device/linux/HidrawPlatform.h"
#include "ui/Controls.h"
#include "ui/frmMain.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>

namespace zaprix::vmtest {
namespace {

using namespace std::chrono_literals;

class WindowSuite : public ::testing::Test {
protected:
    void SetUp() override {
        board.WithModel([](device::sim::SimulatedBoard& m) {
            m.SetEncoderMode(5, 8);   // "1:4"
            m.SetRegister(0x40, 3);   // 24 ms
            m.SetInverted(10, true);  // box 9
            m.SetRegister(0x4D, 1);
        });
        ASSERT_TRUE(board.Create());
        ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf(serial).has_value(); }, 20s)) << "no hidraw node";
        window = std::make_unique<ui::frmMain>(platform, locks.get());
        window->Form_Load();
    }
    void TearDown() override {
        if (window) window->Form_Unload();
        window.reset();
        EXPECT_EQ(platform.OpenFileCount(), 0u);
        EXPECT_EQ(platform.OpenSetCount(), 0u);
        EXPECT_EQ(platform.LivePreparsedCount(), 0u);
    }

    // The window's event loop runs, its poll timer with it, until done or the bound.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 30s) {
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

    void ExpectPanelFromBoard() const {
        EXPECT_EQ(List("Enc5")->currentIndex(), 3);
        EXPECT_EQ(List("Enc1")->currentIndex(), 0);
        EXPECT_EQ(List("Delay")->currentIndex(), 2);
        EXPECT_TRUE(Box("Check1_9")->isChecked());
        EXPECT_FALSE(Box("Check1_8")->isChecked());
        EXPECT_TRUE(Box("RotaryPulse")->isChecked());
    }

    const std::string serial = "ZX-WIN-0007";
    UhidBoard board{UhidIdentity{.serial = serial}};
    device::linux_hid::HidrawPlatform platform;
    std::unique_ptr<device::BoardLocks> locks = device::MakeSystemBoardLocks();
    std::unique_ptr<ui::frmMain> window;
};

// zaprix sets invert.B3 while the window is open; the window's next invert click keeps
// it, and the window then shows it.
TEST_F(WindowSuite, AnInvertClickKeepsWhatTheCommandLineSetMeanwhile) {
    ASSERT_TRUE(window->Link().SettingsLoaded);
    ASSERT_FALSE(Box("Check1_2")->isChecked());
    const pid_t command = ::fork();
    if (command == 0) {
        device::linux_hid::HidrawPlatform own;
        const auto ownLocks = device::MakeSystemBoardLocks();
        cli::Environment environment(own);
        environment.locks = ownLocks.get();
        std::ostringstream out, err;
        ::_exit(cli::Run({"set", "invert.B3=on"}, environment, out, err));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(command, &status, 0), command);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    Box("Check1_0")->click();
    board.WithModel([](device::sim::SimulatedBoard& m) {
        EXPECT_TRUE(m.Inverted(1));
        EXPECT_TRUE(m.Inverted(3));
        EXPECT_TRUE(m.Inverted(10));
    });
    EXPECT_TRUE(Box("Check1_0")->isChecked());
    EXPECT_TRUE(Box("Check1_2")->isChecked());
    EXPECT_TRUE(Box("Check1_9")->isChecked());
}

TEST_F(WindowSuite, PanelTilesAndReconnectionOnTheRealWindow) {
    ui::DropDownList* serNo = List("SerNo");
    ASSERT_EQ(serNo->count(), 1);
    EXPECT_EQ(serNo->itemText(0).toStdString(), serial);
    ASSERT_TRUE(window->Link().Connected);
    EXPECT_EQ(window->Link().Capabilities.FeatureReportByteLength, 65);
    ExpectPanelFromBoard();
    // Without a USB parent there is no manufacturer string, so the window cannot
    // trust the version: it shows none and keeps the version-gated controls off.
    EXPECT_TRUE(Find<QLabel>("lblManuf")->text().isEmpty());
    EXPECT_TRUE(Find<QLabel>("lblVersion")->text().isEmpty());
    EXPECT_FALSE(List("RotStart")->isEnabled());

    // The user picks "1:2" for encoder 5: one write, and the board holds it.
    ui::DropDownList* enc5 = List("Enc5");
    ASSERT_TRUE(enc5->isEnabled());
    enc5->setCurrentIndex(2);
    emit enc5->activated(2);
    board.WithModel([](device::sim::SimulatedBoard& m) { EXPECT_EQ(m.EncoderMode(5), 4); });
    Box("Check1_0")->click();
    board.WithModel([](device::sim::SimulatedBoard& m) { EXPECT_TRUE(m.Inverted(1)); });

    // Buttons 1 and 128 pressed on the board: their tiles turn red, others stay.
    board.WithModel([](device::sim::SimulatedBoard& m) {
        m.SetPressed(1, true);
        m.SetPressed(128, true);
    });
    monitor::IndicatorGrid& grid = window->Grid();
    ASSERT_TRUE(RunUntil([&] { return grid.ShowsPressed(0) && grid.ShowsPressed(127); })) << "tiles not painted";
    EXPECT_FALSE(grid.ShowsPressed(1));
    EXPECT_FALSE(grid.ShowsPressed(126));
    board.WithModel([](device::sim::SimulatedBoard& m) { m.SetPressed(1, false); });
    ASSERT_TRUE(RunUntil([&] { return !grid.ShowsPressed(0); })) << "release not painted";

    // Pulled out: the poll finds the read failing and closes the link.
    board.Destroy();
    ASSERT_TRUE(RunUntil([&] { return !window->Link().Connected; })) << "the link outlived the board";
    EXPECT_EQ(serNo->count(), 0);

    // Plugged back in: the window's own timer finds it, reopens it, refills the panel.
    board.WithModel([](device::sim::SimulatedBoard& m) { m.SetPressed(64, true); });
    ASSERT_TRUE(board.Create());
    ASSERT_TRUE(RunUntil([&] { return window->Link().Connected && window->Link().SettingsLoaded; }))
        << "the window did not reopen the board";
    EXPECT_EQ(serNo->count(), 1);
    EXPECT_EQ(List("Enc5")->currentIndex(), 2);  // the board kept the user's change
    EXPECT_TRUE(Box("Check1_0")->isChecked());
    ASSERT_TRUE(RunUntil([&] { return grid.ShowsPressed(63); })) << "no tiles after the reopening";
    EXPECT_EQ(platform.OpenFileCount(), 2u);
}

}  // namespace
}  // namespace zaprix::vmtest
