// The board session without a window: what one load keeps, and which invert bytes a
// write may carry.

#include "app/BoardSession.h"
#include "device/Enumeration.h"
#include "device/sim/SimulatedPlatform.h"

#include <gtest/gtest.h>

namespace zaprix::app {
namespace {

using device::sim::Op;
using Frame = std::vector<std::uint8_t>;

Frame Page(std::uint8_t tag, std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes,
           std::size_t length = 65) {
    Frame page(length, 0);
    page[1] = tag;
    for (const auto& [index, value] : bytes) page[index] = value;
    return page;
}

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

TEST_F(Session, InvertWritesCarryOnlyBytesReadBackAndTheChangedOne) {
    // A feature report of 13 bytes: the general page ends after the second invert byte.
    auto board = device::sim::MakeBoard(u"S1");
    board.featureReportByteLength = 13;
    Connect(board);
    platform.Board(id).SetInverted(16, true);
    session.Load();
    EXPECT_TRUE(session.InvertByteKnown(1));
    EXPECT_FALSE(session.InvertByteKnown(3));
    std::array<bool, 32> ticked{};
    ticked[0] = true;
    ticked[15] = true;
    ticked[30] = true;
    platform.ClearCalls();
    EXPECT_TRUE(session.WriteInvert(ticked, 30));
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0][2], 0x49);
    EXPECT_EQ(writes[0][3], 0x01);
    EXPECT_EQ(writes[1][2], 0x4A);
    EXPECT_EQ(writes[1][3], 0x80);
    EXPECT_EQ(writes[2][2], 0x4C);
    EXPECT_EQ(writes[2][3], 0x40);
    EXPECT_EQ(writes[2].size(), 13u);
}

TEST_F(Session, NothingGoesOutWithoutABoardOrRoomForAWrite) {
    EXPECT_FALSE(session.WriteSetting(0x40, 1));
    EXPECT_FALSE(session.SelfTest().answered);
    const BoardState none = session.Load();
    EXPECT_FALSE(none.identity.manufacturer);
    EXPECT_EQ(platform.CallCount(), 0u);

    auto tiny = device::sim::MakeBoard(u"S1");
    tiny.featureReportByteLength = 3;
    Connect(tiny);
    platform.ClearCalls();
    EXPECT_FALSE(session.WriteSetting(0x40, 1));
    EXPECT_FALSE(session.WriteInvert({}, 0));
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

}  // namespace
}  // namespace zaprix::app
