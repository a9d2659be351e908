// The button grid and the poll tick: tiles follow the newest report, and a lost
// board is closed and looked for again in the same tick.

#include "Rig.h"
#include "RecordingView.h"

#include "app/LinkController.h"
#include "monitor/IndicatorGrid.h"
#include "monitor/InputPoller.h"
#include "monitor/Twips.h"

#include <QTest>

#include <cmath>

namespace zaprix::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reports as a read lays them out: report ID 0, then the button bytes.
Bytes Reports(std::initializer_list<std::array<std::uint8_t, 16>> reports, std::size_t length = 17) {
    Bytes out;
    for (const auto& buttons : reports) {
        Bytes report(length, 0);
        for (std::size_t i = 0; i < 16 && 1 + i < length; ++i) report[1 + i] = buttons[i];
        out.insert(out.end(), report.begin(), report.end());
    }
    return out;
}

std::array<std::uint8_t, 16> Buttons(std::initializer_list<std::pair<std::size_t, std::uint8_t>> set) {
    std::array<std::uint8_t, 16> bytes{};
    for (const auto& [index, value] : set) bytes[index] = value;
    return bytes;
}

class Monitor : public ::testing::Test {
protected:
    void StartWith(device::sim::SimInterface board) {
        id = rig.AddBoard(board);
        rig.Start();
        ASSERT_TRUE(rig.window->Link().Connected);
    }
    void StartWithBoard() { StartWith(device::sim::MakeBoard(u"S1")); }
    device::sim::SimulatedBoard& Board() { return rig.platform.Board(id); }
    monitor::IndicatorGrid& Grid() { return rig.window->Grid(); }
    long Painted() { return rig.window->Poller().PaintedIndicators(); }
    std::vector<int> PressedTiles() {
        std::vector<int> out;
        for (int k = 0; k < monitor::IndicatorCount; ++k) {
            if (Grid().ShowsPressed(k)) out.push_back(k);
        }
        return out;
    }
    int Interval() const { return rig.window->Timer()->interval(); }

    Rig rig;
    DeviceId id = 0;
};

TEST_F(Monitor, GridPlacesAsDesigned) {
    rig.Create();
    const auto* tile0 = rig.Find<QWidget>(QStringLiteral("Shape1_0"));
    EXPECT_EQ(monitor::TwipRect(tile0).topLeft(), QPointF(240, 360));
    rig.Start();  // no board: the grid never looks at one
    const double lefts[] = {121.67, 618.33, 1115.00, 1611.67, 2108.33, 2605.00, 3101.67, 3598.33};
    const double tops[] = {317.76,  819.87,  1321.97, 1824.08, 2326.18, 2828.29, 3330.39, 3832.50,
                           4334.60, 4836.71, 5338.82, 5840.92, 6343.03, 6845.13, 7347.24, 7849.34};
    for (int k = 0; k < monitor::IndicatorCount; ++k) {
        SCOPED_TRACE(k);
        const QPointF tile = Grid().TileTwips(k);
        EXPECT_NEAR(tile.x(), lefts[k % 8], 0.005);
        EXPECT_NEAR(tile.y(), tops[k / 8], 0.005);
        const QRectF caption = Grid().CaptionTwips(k);
        EXPECT_EQ(caption.x(), tile.x());
        EXPECT_NEAR(caption.y(), tile.y() + 93.75, 0.001);
        EXPECT_EQ(caption.size(), QSizeF(375, 360));
        EXPECT_EQ(monitor::TwipRect(Grid().Tile(k)).size(), QSizeF(375, 375));
        const monitor::RoundedSquare* shape = Grid().Tile(k);
        EXPECT_EQ(shape->CaptionText(), QString::number(k + 1));
        EXPECT_EQ(shape->objectName(), QStringLiteral("Shape1_%1").arg(k));
        EXPECT_TRUE(shape->isVisibleTo(rig.window.get()));
        EXPECT_FALSE(Grid().ShowsPressed(k));
        EXPECT_EQ(shape->CaptionColor(), monitor::DarkGrey);
        // The tile draws its caption where the caption's own label stood.
        const int x = monitor::TwipsToPixels(caption.left());
        const int y = monitor::TwipsToPixels(caption.top());
        EXPECT_EQ(shape->CaptionPlace().translated(shape->pos()),
                  QRect(x, y, monitor::TwipsToPixels(caption.right()) - x, monitor::TwipsToPixels(caption.bottom()) - y));
    }
}

TEST_F(Monitor, FirstReportPaintsAllAndOnlyChangedBytesRepaintLater) {
    StartWithBoard();
    Board().SetPressed(1, true);
    Board().SetPressed(128, true);
    rig.Tick();
    EXPECT_EQ(Painted(), 128);
    EXPECT_EQ(PressedTiles(), (std::vector<int>{0, 127}));
    EXPECT_EQ(Grid().Tile(0)->CaptionColor(), monitor::PressedCaption);
    EXPECT_EQ(Grid().Tile(127)->FillColor(), monitor::PressedFill);
    EXPECT_EQ(Interval(), 50);

    rig.Tick();  // nothing moved
    EXPECT_EQ(Painted(), 128);
    Board().SetPressed(20, true);  // byte 2 only
    rig.Tick();
    EXPECT_EQ(Painted(), 136);
    EXPECT_EQ(PressedTiles(), (std::vector<int>{0, 19, 127}));
    EXPECT_EQ(rig.window->Link().LastInputBytes[2], 0x08);
    EXPECT_EQ(rig.window->Link().LastInputBytes[16], 999);
}

TEST_F(Monitor, NewestWholeReportOfARead) {
    struct Case {
        const char* name;
        Bytes delivered;
        std::vector<int> pressed;  // empty with `painted` false: the grid is left alone
        bool painted;
    };
    const Case cases[] = {
        {"one report", Reports({Buttons({{0, 0x01}})}), {0}, true},
        {"two reports, the second wins", Reports({Buttons({{0, 0x01}}), Buttons({{15, 0x80}})}), {127}, true},
        {"five reports", Reports({Buttons({{3, 1}}), Buttons({{4, 1}}), Buttons({{5, 1}}), Buttons({{6, 1}}),
                                  Buttons({{7, 0x03}})}),
         {56, 57}, true},
        {"a short read", Bytes(10, 0xFF), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig one;
        const auto board = one.AddBoard(u"N");
        one.Start();
        one.platform.Board(board).QueueRead(c.delivered);
        one.Tick();
        auto& grid = one.window->Grid();
        EXPECT_EQ(one.window->Poller().PaintedIndicators(), c.painted ? 128 : 0);
        for (int k = 0; k < monitor::IndicatorCount; ++k) {
            const bool expected = std::find(c.pressed.begin(), c.pressed.end(), k) != c.pressed.end();
            EXPECT_EQ(grid.ShowsPressed(k), expected) << k;
        }
        EXPECT_TRUE(one.window->Link().Connected);  // a good read keeps the link
    }
}

TEST_F(Monitor, ReportLengthsFromTheBoard) {
    struct Case {
        std::uint16_t length;
        long painted;
    };
    // Lengths below 17 paint the button bytes the report holds; 0 and 1 hold none.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 8}, Case{9, 64}, Case{17, 128}, Case{64, 128}}) {
        SCOPED_TRACE(c.length);
        Rig one;
        auto desc = device::sim::MakeBoard(u"L");
        desc.inputReportByteLength = c.length;
        const auto board = one.AddBoard(desc);
        one.Start();
        one.platform.Board(board).SetButtonBytes(Buttons({{0, 0xFF}, {15, 0xFF}}));
        if (c.length == 0) one.platform.Board(board).QueueRead(Bytes(5, 0xFF));  // bytes, but no report
        one.Tick();
        EXPECT_EQ(one.window->Poller().PaintedIndicators(), c.painted);
        EXPECT_EQ(one.window->Grid().ShowsPressed(127), c.length >= 17);
        EXPECT_TRUE(one.window->Link().Connected);
        one.ExpectCleanBooks();
    }
}

TEST_F(Monitor, AFailedReadClosesRescansReopensAndReloadsInOneTick) {
    StartWithBoard();
    rig.Tick();
    rig.platform.ClearCalls();
    rig.platform.FailNext(Op::ReadFile);
    rig.Tick();
    const auto& link = rig.window->Link();
    EXPECT_TRUE(link.Connected);
    EXPECT_TRUE(link.SettingsLoaded);
    EXPECT_EQ(rig.platform.CountOf(Op::CloseHandle) >= 2, true);
    EXPECT_EQ(rig.platform.CountOf(Op::SetupDiGetClassDevsA), 2u);  // the scan and OpenSelectedBoard
    EXPECT_EQ(rig.platform.CountOf(Op::HidD_GetFeature), 8u);       // the reload
    EXPECT_EQ(Interval(), 250);
    rig.Tick();
    EXPECT_EQ(Interval(), 50);
    rig.ExpectCleanBooks();
}

// A board that reports only changes is quiet most of the time: a tick that finds
// nothing queued, or only a report too long for the read, keeps the link, the panel
// and the handles, and paints nothing. Unplugged, the next tick still sees it gone.
TEST_F(Monitor, AQuietBoardKeepsItsLinkAndAnUnplugIsSeenOnTheNextTick) {
    struct Case {
        const char* name;
        std::uint16_t inputLength;
    };
    for (const Case& c : {Case{"nothing queued", 17}, Case{"a report longer than the read", 1001}}) {
        SCOPED_TRACE(c.name);
        Rig one;
        auto desc = device::sim::MakeBoard(u"Q");
        desc.inputReportByteLength = c.inputLength;
        const DeviceId board = one.AddBoard(desc);
        one.Start();
        const auto& link = one.window->Link();
        ASSERT_TRUE(link.Connected);
        one.platform.Board(board).reportsPerRead = 0;
        one.platform.Board(board).SetPressed(1, true);  // never reported
        const device::Handle feature = link.FeatureHandle, read = link.ReadHandle;
        one.UserPicks(QStringLiteral("Enc2"), 3);
        one.platform.ClearCalls();
        const long painted = one.window->Poller().PaintedIndicators();
        for (int tick = 0; tick < 200; ++tick) one.Tick();
        EXPECT_TRUE(link.Connected);
        EXPECT_TRUE(link.SettingsLoaded);
        EXPECT_EQ(link.FeatureHandle, feature);
        EXPECT_EQ(link.ReadHandle, read);
        EXPECT_EQ(one.platform.CountOf(Op::ReadFile), 200u);
        EXPECT_EQ(one.platform.Calls().size(), 200u) << "a quiet tick did more than read";
        EXPECT_EQ(one.platform.Board(board).ReadBackRequests(), 1);
        EXPECT_EQ(one.window->Poller().PaintedIndicators(), painted);
        EXPECT_FALSE(one.window->Grid().ShowsPressed(0));
        EXPECT_EQ(one.List(QStringLiteral("Enc2"))->currentText().toStdString(), "1:4");
        EXPECT_EQ(one.window->Timer()->interval(), 50);
        one.ExpectCleanBooks();

        one.platform.Unplug(board);
        one.Tick();
        EXPECT_FALSE(link.Connected);
        EXPECT_FALSE(one.platform.IsOpen(feature));
        EXPECT_FALSE(one.platform.IsOpen(read));
        one.ExpectCleanBooks();
    }
}

// The poller on its own, with a link the test can put in any state.
class PollerRig : public RecordingView {
public:
    PollerRig()
        : frame(nullptr), tile(new monitor::RoundedSquare(&frame)), caption(new QLabel(&frame)),
          controller(platform, link, *this), grid(&frame, tile, caption),
          poller(platform, link, controller, grid, [this] { ++text2Cleared; }) {
        monitor::PlaceInTwips(&frame, 5760, 120, 4095, 8415);
        monitor::PlaceInTwips(tile, 240, 360, 375, 375);
        monitor::PlaceInTwips(caption, 240, 840, 375, 360);
        layout = [this] { grid.Layout(); };
        interval = 50;
        controller.Start();
    }

    device::sim::SimulatedPlatform platform;
    app::DeviceLink link;
    QWidget frame;
    monitor::RoundedSquare* tile;
    QLabel* caption;
    app::LinkController controller;
    monitor::IndicatorGrid grid;
    monitor::InputPoller poller;
    int text2Cleared = 0;
};

TEST(Poller, AGoodReadWithASwitchPendingIsPaintedThenTheLinkIsClosedAndReopened) {
    PollerRig rig;
    const auto a = rig.platform.Plug(device::sim::MakeBoard(u"A"));
    rig.poller.PollInputReport();  // connects
    ASSERT_TRUE(rig.link.Connected);
    rig.platform.Board(a).SetPressed(3, true);
    rig.link.SwitchPending = true;
    const auto before = rig.link.FeatureHandle;
    rig.platform.ClearCalls();
    rig.poller.PollInputReport();
    EXPECT_TRUE(rig.grid.ShowsPressed(2));
    EXPECT_EQ(rig.text2Cleared, 1);
    EXPECT_TRUE(rig.link.Connected);
    EXPECT_FALSE(rig.link.SwitchPending);
    EXPECT_NE(rig.link.FeatureHandle, before);
    EXPECT_EQ(rig.interval, 250);
    // The read came first, then the two closes, then the rescan.
    const auto& calls = rig.platform.Calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0].op, Op::ReadFile);
    EXPECT_EQ(calls[1].op, Op::CloseHandle);
    EXPECT_EQ(calls[2].op, Op::CloseHandle);
    EXPECT_EQ(calls[3].op, Op::HidD_GetHidGuid);
    EXPECT_EQ(rig.platform.OpenDeviceHandleCount(), 2u);
    EXPECT_EQ(rig.platform.Misuses(), 0u);
}

TEST(Poller, ASwitchPendingWhileNoBoardComesBackStaysPending) {
    PollerRig rig;
    rig.link.SwitchPending = true;
    rig.poller.PollInputReport();
    EXPECT_FALSE(rig.link.Connected);
    EXPECT_TRUE(rig.link.SwitchPending);
    EXPECT_EQ(rig.loads, 2);  // start-up and the tick both reload
    EXPECT_EQ(rig.interval, 50);
}

// The designed polling, where the platform tells nothing of arrivals.
TEST_F(Monitor, ATickThatBeginsDisconnectedLeavesTheIntervalAlone) {
    rig.platform.SetNotifications(false);
    rig.Start();
    ASSERT_TRUE(rig.window->Timer()->isActive());
    EXPECT_EQ(Interval(), 50);
    rig.Tick();
    rig.Tick();
    EXPECT_EQ(Interval(), 50);
    EXPECT_FALSE(rig.window->Link().Connected);

    // Once a link has been closed, the interval stays at 250 while the board is away.
    id = rig.AddBoard(u"S1");
    rig.Tick();
    ASSERT_TRUE(rig.window->Link().Connected);
    rig.platform.Unplug(id);
    rig.Tick();
    EXPECT_EQ(Interval(), 250);
    rig.Tick();
    EXPECT_EQ(Interval(), 250);
    EXPECT_TRUE(rig.window->Timer()->isActive());
    EXPECT_FALSE(rig.window->ArrivalCheck()->isActive());
    rig.ExpectCleanBooks();
}

// Where the platform tells of arrivals, nothing ticks while no board is listed: the
// word of a plug opens the board on the loop's next turn, before any tick would; a
// lost board stops the ticks again once the tick that closed the link lists none.
TEST_F(Monitor, WithWordOfArrivalsNothingTicksWhileNoBoardIsThere) {
    const auto mouse = rig.platform.Plug(device::sim::MakeMouse());
    rig.Start();
    QTimer* timer = rig.window->Timer();
    QTimer* check = rig.window->ArrivalCheck();
    const auto& link = rig.window->Link();
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(check->isActive());
    EXPECT_EQ(check->interval(), app::ArrivalCheckInterval);

    // Another device leaving is looked at in one pass, and still nothing ticks.
    rig.platform.ClearCalls();
    rig.platform.Unplug(mouse);
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.platform.CountOf(Op::SetupDiGetClassDevsA), 1u);
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(check->isActive());

    // Two boards plugged at once: the word is handled once, outside the plug.
    rig.platform.ClearCalls();
    rig.AddBoard(u"S1");
    id = rig.AddBoard(u"S2");
    EXPECT_EQ(rig.platform.CountOf(Op::SetupDiGetClassDevsA), 0u);
    QCoreApplication::processEvents();
    ASSERT_TRUE(link.Connected);
    EXPECT_TRUE(link.SettingsLoaded);
    EXPECT_EQ(rig.platform.DeviceOf(link.FeatureHandle), id);
    EXPECT_EQ(rig.SerialEntries(), (std::vector<std::string>{"S1", "S2"}));
    EXPECT_EQ(rig.platform.CountOf(Op::SetupDiGetClassDevsA), 3u);  // the look, the listing, the open
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(check->isActive());
    EXPECT_EQ(Interval(), 50);

    // Word of the open board leaving changes nothing: its read tells, and that tick,
    // finding the other board, opens it and keeps ticking.
    rig.platform.Unplug(id);
    QCoreApplication::processEvents();
    EXPECT_TRUE(link.Connected);
    rig.Tick();
    ASSERT_TRUE(link.Connected);
    EXPECT_EQ(rig.SerialEntries(), std::vector<std::string>{"S1"});
    EXPECT_TRUE(timer->isActive());

    // The last board gone: the tick that closes the link stops the ticks.
    rig.platform.SetNotifications(false);  // its word is lost; the read still tells
    rig.platform.Unplug(rig.platform.DeviceOf(link.FeatureHandle));
    rig.platform.SetNotifications(true);
    rig.Tick();
    EXPECT_FALSE(link.Connected);
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(check->isActive());
    EXPECT_EQ(Interval(), 250);

    // A board whose word never came is found by the arrival check.
    rig.platform.SetNotifications(false);
    rig.platform.Replug(id);
    rig.platform.SetNotifications(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(link.Connected);
    ASSERT_TRUE(QMetaObject::invokeMethod(check, "timeout"));
    ASSERT_TRUE(link.Connected);
    EXPECT_EQ(rig.platform.DeviceOf(link.FeatureHandle), id);
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(check->isActive());
    rig.ExpectCleanBooks();

    // Closing the window stops both.
    rig.window->close();
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(check->isActive());
}

// While the ticks wait for word, an arrival check that finds the platform no longer
// trusting its word (it saw a node come untold) hands back to the design's polling.
TEST(Poller, TheArrivalCheckHandsBackToPollingWhenTheWordIsLost) {
    Rig rig;
    rig.Start();
    QTimer* timer = rig.window->Timer();
    QTimer* check = rig.window->ArrivalCheck();
    ASSERT_FALSE(timer->isActive());
    rig.platform.SetNotifications(false);
    ASSERT_TRUE(QMetaObject::invokeMethod(check, "timeout"));
    EXPECT_FALSE(rig.window->Link().Connected);
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(check->isActive());
    rig.ExpectCleanBooks();
}

TEST_F(Monitor, AfterReconnectingWithTheSameButtonsNothingIsRepainted) {
    StartWithBoard();
    Board().SetPressed(5, true);
    rig.Tick();
    ASSERT_EQ(Painted(), 128);
    rig.platform.Unplug(id);
    rig.Tick();
    EXPECT_FALSE(rig.window->Link().Connected);
    EXPECT_EQ(PressedTiles(), std::vector<int>{4});  // the last report stays painted
    rig.platform.Replug(id);
    rig.Tick();
    ASSERT_TRUE(rig.window->Link().Connected);
    rig.Tick();
    EXPECT_EQ(Painted(), 128);
    EXPECT_EQ(PressedTiles(), std::vector<int>{4});
}

TEST_F(Monitor, UnplugAndReplugThroughTheRealTimer) {
    StartWithBoard();
    Board().SetPressed(9, true);
    ASSERT_TRUE(rig.window->Timer()->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Grid().ShowsPressed(8); }, 5000));

    rig.platform.Unplug(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.window->Link().Connected; }, 5000));
    EXPECT_EQ(rig.List(QStringLiteral("Enc1"))->count(), 0);
    EXPECT_EQ(rig.List(QStringLiteral("SerNo"))->count(), 0);

    Board().SetPressed(9, false);
    Board().SetPressed(10, true);
    rig.platform.Replug(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Grid().ShowsPressed(9) && !Grid().ShowsPressed(8); }, 5000));
    EXPECT_TRUE(rig.window->Link().SettingsLoaded);
    EXPECT_EQ(rig.List(QStringLiteral("Enc1"))->count(), 4);
    EXPECT_EQ(rig.SerialEntries(), std::vector<std::string>{"S1"});
    EXPECT_TRUE(rig.SettingWrites().empty());
    rig.ExpectCleanBooks();
}

}  // namespace
}  // namespace zaprix::test
