// Boards that are not the continuously reporting, always answering kind, on the real
// window and the VM's kernel: one that sends no input for a while, one that stops
// answering feature requests, and one that answers them short.

#include "Guest.h"
#include "UhidBoard.h"
#include "device/linux/HidrawPlatform.h"
#include "ui/frmMain.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zaprix::vmtest {
namespace {

using namespace std::chrono_literals;

class QuietBoardSuite : public ::testing::Test {
protected:
    void SetUp() override {
        board.WithModel([](device::sim::SimulatedBoard& m) { m.SetEncoderMode(2, 8); });
        ASSERT_TRUE(board.Create());
        ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf(serial).has_value(); }, 20s)) << "no hidraw node";
        window = std::make_unique<ui::frmMain>(platform);
        window->Form_Load();
        // The test makes the poll ticks itself.
        window->Timer()->stop();
        ASSERT_TRUE(window->Link().Connected);
        ASSERT_TRUE(window->Link().SettingsLoaded);
    }
    void TearDown() override {
        if (window) window->Form_Unload();
        window.reset();
        EXPECT_EQ(platform.OpenFileCount(), 0u);
        EXPECT_EQ(platform.OpenSetCount(), 0u);
    }
    void Tick() { window->Poller().PollInputReport(); }
    int ReadBackRequests() {
        int requests = 0;
        board.WithModel([&](device::sim::SimulatedBoard& m) { requests = m.ReadBackRequests(); });
        return requests;
    }

    const std::string serial = "ZX-QUIET-0003";
    UhidBoard board{UhidIdentity{.serial = serial}};
    device::linux_hid::HidrawPlatform platform;
    std::unique_ptr<ui::frmMain> window;
};

// A board that reports only changes sends nothing for long stretches: every tick then
// finds hidraw's queue empty, and that is no lost board. Pulled out, the first tick
// after the kernel removed it closes the link.
TEST_F(QuietBoardSuite, AQuietBoardKeepsItsLinkAndItsUnplugIsSeenOnTheNextTick) {
    const auto& link = window->Link();
    board.SetReporting(false);
    std::this_thread::sleep_for(50ms);  // a report the board was sending has arrived
    Tick();                             // and is drained
    const device::Handle feature = link.FeatureHandle, read = link.ReadHandle;
    const int requests = ReadBackRequests();
    for (int tick = 0; tick < 200; ++tick) {
        Tick();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(link.Connected);
    EXPECT_TRUE(link.SettingsLoaded);
    EXPECT_EQ(link.FeatureHandle, feature);
    EXPECT_EQ(link.ReadHandle, read);
    EXPECT_EQ(ReadBackRequests(), requests) << "the quiet board was reloaded";
    EXPECT_EQ(platform.OpenFileCount(), 2u);
    EXPECT_EQ(window->findChild<ui::DropDownList*>(QStringLiteral("Enc2"))->currentText().toStdString(), "1:4");

    board.Destroy();
    ASSERT_TRUE(WaitUntil([&] { return !HidrawNodeOf(serial).has_value(); }, 20s)) << "the node outlived the board";
    Tick();
    EXPECT_FALSE(link.Connected);
    EXPECT_EQ(platform.OpenFileCount(), 0u);
}

// A board that stops answering costs the kernel's control timeout (5 s for uhid) on
// every feature request: a load asks at most once more after the first that fails,
// not nine times, and so does the self-diagnostic.
TEST_F(QuietBoardSuite, ABoardThatStopsAnsweringIsAskedNoFurtherAfterItsFirstSilence) {
    struct Case {
        const char* name;
        int answers;          // before the board falls silent
        int loadRequests;     // the request and the pages asked for, the silent one included
    };
    for (const Case& c : {Case{"silent from the request on", 0, 1}, Case{"silent after the request", 1, 2}}) {
        SCOPED_TRACE(c.name);
        board.SetAnswersLeft(c.answers);
        const int before = board.FeatureRequests();
        window->LoadDeviceSettings();
        EXPECT_EQ(board.FeatureRequests() - before, c.loadRequests);
        EXPECT_TRUE(window->Link().SettingsLoaded);
    }
    const int before = board.FeatureRequests();
    window->Panel().Selftest_Click();
    EXPECT_EQ(board.FeatureRequests() - before, 1);
    board.SetAnswersLeft(-1);
}

// hidraw copies only the bytes the board sent into the caller's buffer; the backend
// zeroes the rest, so a short page never carries the page before it.
TEST_F(QuietBoardSuite, AShortAnswerLeavesZerosAfterIt) {
    const auto& link = window->Link();
    const std::uint16_t length = link.Capabilities.FeatureReportByteLength;
    ASSERT_EQ(length, 65);
    board.WithModel([](device::sim::SimulatedBoard& m) {
        m.selfTestVerdict = 7;
        m.answerLength = 2;
    });
    std::vector<std::uint8_t> frame(length, 0);
    frame[1] = 0xE1;  // the self-diagnostic: its answer is 00 07
    ASSERT_NE(platform.HidD_SetFeature(link.FeatureHandle, frame.data(), length), 0);
    std::vector<std::uint8_t> page(length, 0xAA);
    page[0] = 0;
    ASSERT_NE(platform.HidD_GetFeature(link.FeatureHandle, page.data(), length), 0);
    EXPECT_EQ(page[0], 0);
    EXPECT_EQ(page[1], 7);
    EXPECT_TRUE(std::all_of(page.begin() + 2, page.end(), [](std::uint8_t b) { return b == 0; }))
        << "the bytes the board did not send kept the buffer's";
    board.WithModel([](device::sim::SimulatedBoard& m) { m.answerLength = 0; });
}

}  // namespace
}  // namespace zaprix::vmtest
