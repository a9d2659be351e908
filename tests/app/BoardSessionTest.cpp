// The board session without a window: what one load keeps, and which invert bytes a
// write may carry.

#include "app/BoardSession.h"
#include "device/Enumeration.h"
#include "device/sim/SimulatedBoardLocks.h"
#include "device/sim/SimulatedPlatform.h"

#include "protocol/FeatureFrame.h"

#include "Frames.h"

#include <gtest/gtest.h>

namespace zaprix::app {
namespace {

using device::sim::Op;
using test::Frame;

using test::Page;

class Session : public ::testing::Test {
protected:
    void Connect(device::sim::SimInterface board = device::sim::MakeBoard(u"S1")) {
        id = platform.Plug(std::move(board));
        ASSERT_TRUE(device::ConnectBoard(platform, link, "S1"));
    }
    std::vector<Frame> Writes() const {
        std::vector<Frame> writes;
        for (const auto& call : platform.CallsOf(Op::HidD_SetFeature)) {
            if (call.data[1] == 0xEE) writes.push_back(call.data);
        }
        return writes;
    }

    device::sim::SimulatedPlatform platform;
    device::HidLink link;
    BoardSession session{platform, link};
    device::sim::DeviceId id = 0;
};

TEST_F(Session, TheLastPageOfAKindWinsAndItsBytesAreKept) {
    Connect();
    // Eight reads go round these four pages twice.
    platform.Board(id).scriptedPages = {
        Page(0x40, {{2, 3}, {11, 0x81}, {16, 0xFF}}),
        Page(0x20, {{2, 0x0E}, {32, 0x02}}),
        Page(0x40, {{2, 25}, {16, 5}}),
        Page(0x60, {{2, 1}}),
    };
    const BoardState state = session.Load();
    const StoredSettings& s = state.settings;
    EXPECT_EQ(s.general.delaySelection, 24);
    EXPECT_EQ(s.Byte(0x40), 25);
    EXPECT_EQ(s.Byte(0x49), 0x00);  // the later page's zero, not the earlier 0x81
    EXPECT_EQ(s.general.invert[0], false);
    EXPECT_EQ(s.Byte(0x4E), 5);
    EXPECT_EQ(s.general.rotStartSelection, 5);
    EXPECT_EQ(s.encoder.modeSelection[0], 3);  // 0x0E: the highest bit decides
    EXPECT_EQ(s.Byte(0x20), 0x0E);             // and the byte stays as the board sent it
    EXPECT_EQ(s.encoder.modeSelection[15], 1);
    EXPECT_FALSE(s.Byte(0x41));  // no setting of its own
    EXPECT_EQ(state.identity.manufacturer, "ZAPRIX");
    EXPECT_TRUE(state.identity.versionKnown);
    EXPECT_EQ(state.identity.versionNumber, 0x0110);
}

TEST_F(Session, AnInvertByteGoesOutOnlyFromTheBoardsOwnBits) {
    // A feature report of 13 bytes: the general page ends after the second invert byte.
    auto board = device::sim::MakeBoard(u"S1");
    board.featureReportByteLength = 13;
    Connect(board);
    platform.Board(id).SetInverted(1, true);
    platform.Board(id).SetInverted(16, true);
    ASSERT_TRUE(session.Load().outcome.Complete());
    EXPECT_TRUE(session.InvertByteKnown(1));
    EXPECT_FALSE(session.InvertByteKnown(3));

    // B31 lives in a byte the board never sends: it is read again, and when it still
    // does not come, nothing is written rather than the byte's seven others as zeros.
    platform.ClearCalls();
    const WriteOutcome unknown = session.WriteInvert(30, true);
    EXPECT_EQ(unknown.end, WriteEnd::Unknown);
    EXPECT_TRUE(unknown.reloaded);
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(platform.CountOf(Op::HidD_GetFeature), 8u);

    // B16 off: the bytes held go out with the board's other bits as they are.
    platform.ClearCalls();
    EXPECT_TRUE(session.WriteInvert(15, false).Written());
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0][2], 0x49);
    EXPECT_EQ(writes[0][3], 0x01);
    EXPECT_EQ(writes[1][2], 0x4A);
    EXPECT_EQ(writes[1][3], 0x00);
    EXPECT_EQ(writes[1].size(), 13u);
    EXPECT_TRUE(platform.Board(id).Inverted(1));
    EXPECT_FALSE(platform.Board(id).Inverted(16));
}

TEST_F(Session, AByteNotReadIsReadBeforeItIsWritten) {
    Connect();
    platform.Board(id).SetInverted(1, true);
    platform.Board(id).SetInverted(8, true);
    // The first load ends at its first page: nothing of the invert bytes is known.
    platform.FailNext(Op::HidD_GetFeature);
    EXPECT_EQ(session.Load().outcome.end, LoadEnd::Failed);
    const WriteOutcome wrote = session.WriteInvert(2, true);
    EXPECT_TRUE(wrote.Written());
    EXPECT_TRUE(wrote.reloaded);
    EXPECT_TRUE(platform.Board(id).Inverted(1));
    EXPECT_TRUE(platform.Board(id).Inverted(3));
    EXPECT_TRUE(platform.Board(id).Inverted(8));

    // When that read fails too, nothing is written.
    platform.FailNext(Op::HidD_GetFeature);
    EXPECT_EQ(session.Load().outcome.end, LoadEnd::Failed);
    platform.FailNext(Op::HidD_SetFeature);
    platform.ClearCalls();
    const WriteOutcome refused = session.WriteInvert(3, true);
    EXPECT_EQ(refused.end, WriteEnd::Unknown);
    EXPECT_EQ(refused.reload.end, LoadEnd::Failed);
    EXPECT_EQ(refused.reload.exchange, ReadBackRequestExchange);
    EXPECT_TRUE(Writes().empty());
    EXPECT_FALSE(platform.Board(id).Inverted(4));
}

// Each exchange of the read-back, failed or stopped before: the load says which, and
// a failed exchange is the last one asked.
TEST_F(Session, ALoadSaysWhereItEnded) {
    Connect();
    for (int exchange = 0; exchange <= 8; ++exchange) {
        SCOPED_TRACE(exchange);
        platform.ClearFailures();
        if (exchange == 0) {
            platform.FailNext(Op::HidD_SetFeature);
        } else {
            platform.FailCallNumber(3 + static_cast<std::uint64_t>(exchange));
        }
        platform.ClearCalls();
        const LoadOutcome failed = session.Load().outcome;
        EXPECT_EQ(failed.end, LoadEnd::Failed);
        EXPECT_EQ(failed.exchange, exchange);
        EXPECT_EQ(platform.CountOf(Op::HidD_GetFeature), static_cast<std::size_t>(exchange));

        platform.ClearFailures();
        int asked = 0;
        session.SetStopCheck([&asked, exchange] { return asked++ == exchange; });
        const LoadOutcome stopped = session.Load().outcome;
        session.SetStopCheck({});
        EXPECT_EQ(stopped.end, LoadEnd::Interrupted);
        EXPECT_EQ(stopped.exchange, exchange);
    }
    const LoadOutcome whole = session.Load().outcome;
    EXPECT_TRUE(whole.Complete());
    EXPECT_TRUE(whole.generalPageSent);
    EXPECT_TRUE(whole.encoderPageSent);
    EXPECT_EQ(whole.ExchangeName(), "the read-back request");
    LoadOutcome third;
    third.exchange = 3;
    EXPECT_EQ(third.ExchangeName(), "page 3 of 8 of the read-back");

    // Older firmware without encoders' pages: complete, and it says which kind never came.
    platform.Board(id).pageOrder = {0x40, 0x60};
    const LoadOutcome older = session.Load().outcome;
    EXPECT_TRUE(older.Complete());
    EXPECT_TRUE(older.generalPageSent);
    EXPECT_FALSE(older.encoderPageSent);
}

TEST_F(Session, NothingGoesOutWithoutABoardOrRoomForAWrite) {
    EXPECT_EQ(session.WriteSetting(0x40, 1).end, WriteEnd::NotSent);
    EXPECT_FALSE(session.SelfTest().answered);
    const BoardState none = session.Load();
    EXPECT_FALSE(none.identity.manufacturer);
    EXPECT_EQ(none.outcome.end, LoadEnd::NoBoard);
    EXPECT_EQ(platform.CallCount(), 0u);

    auto tiny = device::sim::MakeBoard(u"S1");
    tiny.featureReportByteLength = 3;
    Connect(tiny);
    platform.ClearCalls();
    EXPECT_EQ(session.WriteSetting(0x40, 1).end, WriteEnd::NotSent);
    EXPECT_EQ(session.WriteInvert(0, true).end, WriteEnd::NotSent);
    EXPECT_EQ(platform.CountOf(Op::HidD_SetFeature), 0u);
}

TEST_F(Session, TheSelfTestAnswersOnlyWhenRequestAndReplyBothWent) {
    Connect();
    platform.Board(id).selfTestVerdict = 9;
    const SelfTestOutcome good = session.SelfTest();
    EXPECT_TRUE(good.answered);
    EXPECT_EQ(good.verdict, 9);
    platform.FailNext(Op::HidD_SetFeature);
    EXPECT_FALSE(session.SelfTest().answered);
    platform.FailNext(Op::HidD_GetFeature);
    EXPECT_FALSE(session.SelfTest().answered);
}

// Two programs of ours on one board, as two sessions sharing the board's lock: an
// invert write after the other's change reads the board first and keeps that change;
// with no change in between it goes out exactly as alone.
TEST(SharedBoard, AnInvertWriteKeepsWhatAnotherProgramWroteSince) {
    device::sim::SimulatedPlatform platform;
    device::sim::SimulatedBoardLocks locks;
    const auto id = platform.Plug(device::sim::MakeBoard(u"S1"));
    device::HidLink windowLink, commandLink;
    ASSERT_TRUE(device::ConnectBoard(platform, windowLink, "S1"));
    ASSERT_TRUE(device::ConnectBoard(platform, commandLink, "S1"));
    BoardSession window(platform, windowLink, &locks);
    BoardSession command(platform, commandLink, &locks);
    const std::string board = windowLink.DevicePath;

    ASSERT_TRUE(window.Load().outcome.Complete());
    ASSERT_TRUE(command.Load().outcome.Complete());
    EXPECT_TRUE(command.WriteInvert(2, true).Written());  // zaprix set invert.B3=on
    EXPECT_EQ(locks.Changes(board), 1u);

    platform.ClearCalls();
    const WriteOutcome click = window.WriteInvert(0, true);  // the window's Invert B1
    EXPECT_TRUE(click.Written());
    EXPECT_TRUE(click.reloaded);
    EXPECT_EQ(platform.CountOf(Op::HidD_GetFeature), 8u);
    EXPECT_TRUE(platform.Board(id).Inverted(1));
    EXPECT_TRUE(platform.Board(id).Inverted(3));
    EXPECT_EQ(window.State().settings.general.invert[2], true);  // for the panel to show

    // Nothing changed since: the same four writes as a session alone, no read.
    platform.ClearCalls();
    const WriteOutcome again = window.WriteInvert(1, true);
    EXPECT_FALSE(again.reloaded);
    EXPECT_EQ(platform.CountOf(Op::HidD_GetFeature), 0u);
    EXPECT_EQ(platform.CountOf(Op::HidD_SetFeature), 4u);
    EXPECT_TRUE(platform.Board(id).Inverted(3));

    // A setting of a byte of its own goes out as it is, but the other's copy is stale
    // from then on: its next invert write reads first.
    EXPECT_TRUE(window.WriteSetting(protocol::SetPulseWidth, 3).Written());
    platform.ClearCalls();
    EXPECT_TRUE(command.WriteInvert(4, true).reloaded);
    EXPECT_TRUE(platform.Board(id).Inverted(2));
    EXPECT_FALSE(locks.HeldNow(board));
    EXPECT_GT(locks.TimesTaken(board), 6);
}

}  // namespace
}  // namespace zaprix::app
