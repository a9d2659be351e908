/*
 * Runs the listing pass, the survey and the connection against a simulated platform. Tests plug in
 * boards and mice, make chosen calls fail, then compare what was found with what was plugged in
 * and with the platform's own counts of calls and open handles. A HidLink carries buffers, lengths
 * and its event from one interface or connection to the next, so several tests plug a telling
 * board first and check that nothing of it shows up in the second. Listing leaves no device open;
 * a connection leaves its handles in the link, and the test accounts for them.
 */
#include "device/BoardMatch.h"
#include "device/Enumeration.h"
#include "device/sim/SimulatedPlatform.h"

#include "BoardStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zaprix::device {
namespace {

using sim::DeviceId;
using sim::MakeBoard;
using sim::Op;
using sim::SimInterface;
using sim::SimulatedPlatform;

// Runs one pass and collects the serials in the order the callback receives them. The callback
// reads the serial without a check, so it relies on the pass reporting only boards whose serial
// could be read. Answering Close gives the device back and lets the pass go on to the next
// interface.
std::vector<std::string> ListBoards(SimulatedPlatform& platform, HidLink& link) {
    std::vector<std::string> serials;
    EnumerationPass(platform, link, [&](const InterfaceFinding& board) {
        serials.push_back(*board.serial);
        return BoardAction::Close;
    });
    return serials;
}

// openDevices is the number of device handles that should still be open: 0 after a listing, 2
// after a connection, for its feature and read handles. The connection's event is not part of that
// number.
void ExpectCleanBooks(const SimulatedPlatform& platform, std::size_t openDevices) {
    EXPECT_EQ(platform.OpenDeviceHandleCount(), openDevices);
    EXPECT_EQ(platform.OpenSetCount(), 0u);
    EXPECT_EQ(platform.LivePreparsedCount(), 0u);
    EXPECT_EQ(platform.Misuses(), 0u);
}

// One row: what the board reports, which of its two string queries fail, and whether it must be
// listed. An empty tag replaces the one MakeBoard gives its boards, so that only the product
// number can decide.
struct IdentCase {
    const char* name;
    std::uint16_t vendor;
    std::uint16_t product;
    std::optional<std::u16string> tag;
    bool tagQueryFails;
    bool serialQueryFails;
    bool listed;
};

TEST(Enumeration, BoardTestThroughThePlatform) {
    // A failed tag query counts as no tag: product 4420 is still listed for its range, product 1
    // is not. A failed serial query keeps out even a tagged board in range, since a board is
    // listed by its serial.
    const std::vector<IdentCase> cases = {
        {"tagged, product outside the ranges", 0x5E3A, 1, u"ZAPRIX", false, false, true},
        {"tagged, longer tag", 0x5E3A, 9999, u"ZAPRIX v2", false, false, true},
        {"range A first", 0x5E3A, 4416, std::nullopt, false, false, true},
        {"range A last", 0x5E3A, 4426, std::nullopt, false, false, true},
        {"range B first", 0x5E3A, 4432, std::nullopt, false, false, true},
        {"range B last", 0x5E3A, 4442, std::nullopt, false, false, true},
        {"below range A", 0x5E3A, 4415, std::nullopt, false, false, false},
        {"above range A", 0x5E3A, 4427, std::nullopt, false, false, false},
        {"below range B", 0x5E3A, 4431, std::nullopt, false, false, false},
        {"above range B", 0x5E3A, 4443, std::nullopt, false, false, false},
        {"wrong tag outside the ranges", 0x5E3A, 1, u"ZAPRIY", false, false, false},
        {"tag query fails, product in range", 0x5E3A, 4420, u"ZAPRIX", true, false, true},
        {"tag query fails, product outside", 0x5E3A, 1, u"ZAPRIX", true, false, false},
        {"other vendor, tagged, in range", 0x1234, 4416, u"ZAPRIX", false, false, false},
        {"serial query fails", 0x5E3A, 4416, u"ZAPRIX", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new platform and link for each row, so that neither a failure set for one row nor its
        // call counts reach the next.
        SimulatedPlatform platform;
        SimInterface board = MakeBoard(u"S1");
        board.vendorId = c.vendor;
        board.productId = c.product;
        board.indexedString42 = c.tag;
        const auto id = platform.Plug(board);
        if (c.tagQueryFails) platform.FailAlways(Op::HidD_GetIndexedString, id);
        if (c.serialQueryFails) platform.FailAlways(Op::HidD_GetSerialNumberString, id);
        HidLink link;
        const auto serials = ListBoards(platform, link);
        EXPECT_EQ(serials.size(), c.listed ? 1u : 0u);
        // No string is asked of another vendor's device.
        if (c.vendor != BoardVendorId) {
            EXPECT_EQ(platform.CountOf(Op::HidD_GetIndexedString), 0u);
        }
        ExpectCleanBooks(platform, 0);
    }
}

TEST(Enumeration, FailedTagQueryNeverComparesAnEarlierInterfacesTag) {
    SimulatedPlatform platform;
    platform.Plug(MakeBoard(u"TAGGED"));
    SimInterface untaggedOutOfRange = MakeBoard(u"OTHER");
    // Product 1 is outside both ranges, so only a tag could admit this board. If its failed query
    // left the first board's tag in the buffer to be compared, OTHER would be listed too.
    untaggedOutOfRange.productId = 1;
    const auto second = platform.Plug(untaggedOutOfRange);
    platform.FailAlways(Op::HidD_GetIndexedString, second);
    HidLink link;
    EXPECT_EQ(ListBoards(platform, link), std::vector<std::string>{"TAGGED"});
}

TEST(Enumeration, ShorterTagNeverBorrowsTheRestFromAnEarlierInterface) {
    SimulatedPlatform platform;
    platform.Plug(MakeBoard(u"TAGGED"));
    SimInterface shortTag = MakeBoard(u"SHORT");
    shortTag.productId = 1;
    // Three of the six units compared. With the first board's tag still behind them, the old RIX
    // would complete ZAP to a match.
    shortTag.indexedString42 = u"ZAP";
    platform.Plug(shortTag);
    HidLink link;
    EXPECT_EQ(ListBoards(platform, link), std::vector<std::string>{"TAGGED"});
}

// Each serial listed whole as its text, and that text picks its board among the others.
TEST(Enumeration, SerialsListedWholeAndPickedByTheirText) {
    SimulatedPlatform platform;
    std::vector<std::string> texts;
    std::vector<DeviceId> ids;
    // Ids and texts are filled in the order of BoardStrings(), so one index below names the
    // string, its text and its device.
    for (const auto& s : test::BoardStrings()) {
        ids.push_back(platform.Plug(MakeBoard(s.units)));
        texts.push_back(s.text);
    }
    HidLink link;
    EXPECT_EQ(ListBoards(platform, link), texts);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(test::BoardStrings()[i].name);
        HidLink picked;
        // Connecting takes the first board whose serial matches, so a text cut short or altered
        // could lead to an earlier device or to none. The device behind the handle is compared,
        // not just the success.
        ASSERT_TRUE(ConnectBoard(platform, picked, texts[i]));
        EXPECT_EQ(platform.DeviceOf(picked.FeatureHandle), ids[i]);
        // Each round uses a new link and so opens two device handles and an event of its own. They
        // are closed here so that the count after the loop can be 0.
        for (const Handle h : {picked.FeatureHandle, picked.ReadHandle, picked.ReadEvent}) (void)platform.CloseHandle(h);
    }
    ExpectCleanBooks(platform, 0);
}

// 127 code units fill the query's bytes with no room for the terminator.
TEST(Enumeration, SerialWithoutTerminatorNeverBorrowsAnEarlierSerial) {
    SimulatedPlatform platform;
    // The long serial goes first, so its X's are what a reused buffer would still hold when the
    // second is read. AB must not come back with X's behind it.
    platform.Plug(MakeBoard(std::u16string(127, u'X')));
    platform.Plug(MakeBoard(u"AB"));
    HidLink link;
    EXPECT_EQ(ListBoards(platform, link), (std::vector<std::string>{std::string(127, 'X'), "AB"}));
}

TEST(Enumeration, ListsInEnumerationOrderAmongOtherDevicesAndClosesEverything) {
    SimulatedPlatform platform;
    platform.Plug(sim::MakeMouse());
    platform.Plug(MakeBoard(u"B-1"));
    platform.Plug(sim::MakeMouse());
    platform.Plug(MakeBoard(u"B-2"));
    platform.Plug(MakeBoard(u"B-2"));
    HidLink link;
    // Two boards with the same serial give two entries: the list is not reduced to distinct
    // serials.
    EXPECT_EQ(ListBoards(platform, link), (std::vector<std::string>{"B-1", "B-2", "B-2"}));
    EXPECT_TRUE(link.EnumerationEnded);
    // Five interfaces, five opens. The mice are opened as well, because a device's vendor is read
    // through an open handle, and listing opens no second handle for reading reports.
    EXPECT_EQ(platform.CountOf(Op::CreateFileA), 5u);
    EXPECT_EQ(platform.CountOf(Op::SetupDiDestroyDeviceInfoList), 1u);
    ExpectCleanBooks(platform, 0);
}

// The survey tells of every interface how far it got, and each one's error is its
// own: an interface walked after a failed one never shows the earlier error.
TEST(Enumeration, SurveyTellsHowFarEachInterfaceGot) {
    SimulatedPlatform platform;
    SimInterface locked = MakeBoard(u"LOCKED");
    // The open itself is refused here, so nothing further can be learned about this board.
    locked.node.userMayOpen = false;
    SimInterface tagDenied = MakeBoard(u"NOTAG");
    tagDenied.productId = 1;
    // This board opens and gives its attributes, but its separate usbNode refuses the user, so the
    // tag query ends in an error. With product 1 no range makes up for the missing tag.
    tagDenied.usbNode = sim::SimNode{};
    tagDenied.usbNode->userMayOpen = false;
    const auto mouse = platform.Plug(sim::MakeMouse());
    const auto lockedId = platform.Plug(locked);
    const auto tagDeniedId = platform.Plug(tagDenied);
    const auto noSerial = platform.Plug(MakeBoard(u"HIDDEN"));
    platform.FailAlways(Op::HidD_GetSerialNumberString, noSerial);
    const auto good = platform.Plug(MakeBoard(u"GOOD"));

    const auto survey = SurveyInterfaces(platform);
    ASSERT_EQ(survey.size(), 5u);
    // tagged has three states: empty where no tag was looked at, as for the mouse and the board
    // that did not open; false where the query failed; true where it matched. board can be true
    // with no serial, as for HIDDEN.
    struct Expected {
        DeviceId device;
        bool opened;
        const char* openError;
        std::optional<bool> tagged;
        bool tagErrorShown;
        bool board;
        std::optional<std::string> serial;
    };
    const std::vector<Expected> expected = {
        {mouse, true, "", std::nullopt, false, false, std::nullopt},
        {lockedId, false, "Permission denied", std::nullopt, false, false, std::nullopt},
        {tagDeniedId, true, "", false, true, false, std::nullopt},
        {noSerial, true, "", true, false, true, std::nullopt},
        {good, true, "", true, false, true, "GOOD"},
    };
    // The survey keeps the order of plugging, so the expected rows are matched by position and the
    // path confirms each pairing.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& e = expected[i];
        const auto& f = survey[i];
        SCOPED_TRACE(platform.PathOf(e.device));
        EXPECT_EQ(f.path, platform.PathOf(e.device));
        EXPECT_FALSE(f.knownSkipped);
        EXPECT_EQ(f.opened, e.opened);
        EXPECT_EQ(f.openError, e.openError);
        EXPECT_EQ(f.attributesRead, e.opened);
        EXPECT_EQ(f.tagged, e.tagged);
        EXPECT_EQ(!f.tagError.empty(), e.tagErrorShown);
        EXPECT_EQ(f.board, e.board);
        EXPECT_EQ(f.serial, e.serial);
    }
    EXPECT_EQ(survey[0].vendorId, platform.Interface(mouse).vendorId);
    EXPECT_EQ(survey[4].versionNumber, platform.Interface(good).versionNumber);
    EXPECT_EQ(survey[1].openErrorCode, ErrorCode::AccessDenied);
    ExpectCleanBooks(platform, 0);

    // Two entries have board set, but HIDDEN has no serial to be listed by, so only GOOD counts
    // and becomes the default.
    EXPECT_EQ(Boards(survey).size(), 1u);
    ASSERT_NE(DefaultBoard(survey), nullptr);
    EXPECT_EQ(DefaultBoard(survey)->serial, "GOOD");
}

// The board opened when none is named is the last one listed, as the window's list
// ends up selected; with none listed there is none.
TEST(Enumeration, DefaultBoardIsTheLastListed) {
    // The argument is the number of boards listed and the result the last index: 3 gives 2. Zero
    // gives no index instead of wrapping below zero.
    EXPECT_EQ(DefaultBoardIndex(0), std::nullopt);
    EXPECT_EQ(DefaultBoardIndex(1), 0u);
    EXPECT_EQ(DefaultBoardIndex(3), 2u);
    SimulatedPlatform platform;
    EXPECT_EQ(DefaultBoard(SurveyInterfaces(platform)), nullptr);
    platform.Plug(MakeBoard(u"FIRST"));
    platform.Plug(sim::MakeMouse());
    const auto last = platform.Plug(MakeBoard(u"LAST"));
    // A mouse comes after the last board, so taking the last interface instead of the last board
    // would fail here.
    platform.Plug(sim::MakeMouse());
    const auto survey = SurveyInterfaces(platform);
    ASSERT_NE(DefaultBoard(survey), nullptr);
    EXPECT_EQ(DefaultBoard(survey)->path, platform.PathOf(last));
}

// Two boards with one serial: the path picks either, and a path that is not the
// serial's board opens nothing.
TEST(Enumeration, ConnectByPathPicksOneOfTwoWithTheSameSerial) {
    SimulatedPlatform platform;
    const auto first = platform.Plug(MakeBoard(u"SAME"));
    const auto second = platform.Plug(MakeBoard(u"SAME"));
    const auto other = platform.Plug(MakeBoard(u"OTHER"));
    // Both are tried because the serial alone would lead to the first one; reaching the second
    // shows that the path decides.
    for (const DeviceId wanted : {first, second}) {
        HidLink link;
        ASSERT_TRUE(ConnectBoard(platform, link, BoardChoice{"SAME", platform.PathOf(wanted)}));
        EXPECT_EQ(platform.DeviceOf(link.FeatureHandle), wanted);
        EXPECT_EQ(platform.DeviceOf(link.ReadHandle), wanted);
        platform.CloseHandle(link.FeatureHandle);
        platform.CloseHandle(link.ReadHandle);
        platform.CloseHandle(link.ReadEvent);
    }
    HidLink link;
    // The path belongs to a real board, but its serial is OTHER. Serial and path must both fit, so
    // nothing is opened in its place.
    EXPECT_FALSE(ConnectBoard(platform, link, BoardChoice{"SAME", platform.PathOf(other)}));
    ExpectCleanBooks(platform, 0);
}

TEST(Enumeration, ConnectOpensTheFirstOfTwoWithTheSameSerialAndCompletesTheLink) {
    SimulatedPlatform platform;
    platform.Plug(MakeBoard(u"A"));
    SimInterface first = MakeBoard(u"SAME");
    // Lengths set for this board alone: 64 for the feature report, where MakeBoard gives 65, so
    // values taken from board A or the second SAME would show.
    first.inputReportByteLength = 33;
    first.featureReportByteLength = 64;
    const auto firstId = platform.Plug(first);
    platform.Plug(MakeBoard(u"SAME"));
    HidLink link;
    ASSERT_TRUE(ConnectBoard(platform, link, "SAME"));
    EXPECT_TRUE(link.Connected);
    EXPECT_EQ(platform.DeviceOf(link.FeatureHandle), firstId);
    EXPECT_EQ(platform.DeviceOf(link.ReadHandle), firstId);
    // Feature reports go through a handle for blocking calls. Input reports have one opened for
    // overlapped reads, whose completion is signalled through ReadEvent.
    EXPECT_FALSE(platform.IsOverlapped(link.FeatureHandle));
    EXPECT_TRUE(platform.IsOverlapped(link.ReadHandle));
    EXPECT_EQ(link.DevicePath, platform.PathOf(firstId));
    EXPECT_EQ(link.Capabilities.InputReportByteLength, 33);
    EXPECT_EQ(link.Capabilities.FeatureReportByteLength, 64);
    EXPECT_EQ(link.ReadOverlapped.hEvent, link.ReadEvent);
    EXPECT_NE(link.ReadEvent, InvalidHandle);
    // The pass stops at the board it connects to: the third is never opened.
    EXPECT_EQ(platform.CountOf(Op::HidD_GetAttributes), 2u);
    ExpectCleanBooks(platform, 2);
}

TEST(Enumeration, ConnectFindsNothingAndLeavesNothingOpen) {
    SimulatedPlatform platform;
    platform.Plug(MakeBoard(u"A"));
    platform.Plug(sim::MakeMouse());
    HidLink link;
    // Board A is opened and its serial read before it is turned down, so its handle has to be
    // closed again although no connection follows.
    EXPECT_FALSE(ConnectBoard(platform, link, "B"));
    EXPECT_FALSE(link.Connected);
    ExpectCleanBooks(platform, 0);
}

TEST(Enumeration, OneEventServesEveryConnection) {
    SimulatedPlatform platform;
    platform.Plug(MakeBoard(u"A"));
    HidLink link;
    ASSERT_TRUE(ConnectBoard(platform, link, "A"));
    const Handle event = link.ReadEvent;
    // Only the two device handles are closed. The event stays open in the link, and the second
    // connection must take it over instead of creating another.
    platform.CloseHandle(link.FeatureHandle);
    platform.CloseHandle(link.ReadHandle);
    ASSERT_TRUE(ConnectBoard(platform, link, "A"));
    EXPECT_EQ(link.ReadEvent, event);
    EXPECT_EQ(link.ReadOverlapped.hEvent, event);
    EXPECT_EQ(platform.CountOf(Op::CreateEventA), 1u);
}

TEST(Enumeration, FailedPreparsedDataLeavesZeroLengthsAndAsksNothingMore) {
    SimulatedPlatform platform;
    platform.Plug(MakeBoard(u"A"));
    const auto second = platform.Plug(MakeBoard(u"B"));
    HidLink link;
    ASSERT_TRUE(ConnectBoard(platform, link, "A"));
    ASSERT_EQ(link.Capabilities.FeatureReportByteLength, 65);
    // The same link is used again on purpose: it still holds 65 from board A, which must become 0
    // when B's lengths cannot be read. The connection itself still succeeds.
    platform.CloseHandle(link.FeatureHandle);
    platform.CloseHandle(link.ReadHandle);

    platform.FailAlways(Op::HidD_GetPreparsedData, second);
    // Cleared after the first connection, whose own capability calls would otherwise be counted
    // below.
    platform.ClearCalls();
    ASSERT_TRUE(ConnectBoard(platform, link, "B"));
    EXPECT_EQ(link.Capabilities.FeatureReportByteLength, 0);
    EXPECT_EQ(link.Capabilities.InputReportByteLength, 0);
    EXPECT_EQ(platform.CountOf(Op::HidP_GetCaps), 0u);
    EXPECT_EQ(platform.CountOf(Op::HidD_FreePreparsedData), 0u);
    ExpectCleanBooks(platform, 2);
}

TEST(Enumeration, DetailBufferHoldsTheRecordWhateverTheFirstQuerySays) {
    SimulatedPlatform platform;
    platform.Plug(MakeBoard(u"A"));
    // The size query fails outright: no length comes back, and the buffer is
    // still large enough for the size field the second query reads.
    platform.FailNext(Op::SetupDiGetDeviceInterfaceDetailA, 1);
    HidLink link;
    EXPECT_TRUE(ListBoards(platform, link).empty());
    // DetailBuffer stays in the link after the pass, so its size can still be checked here.
    EXPECT_GE(link.DetailBuffer.size(), platform.DetailRecordSize());
    EXPECT_EQ(platform.Misuses(), 0u);
}

TEST(Enumeration, FailedOpenIsSkippedAndClosingItClosesNothingElse) {
    SimulatedPlatform platform;
    const auto a = platform.Plug(MakeBoard(u"A"));
    platform.Plug(MakeBoard(u"B"));
    platform.FailAlways(Op::CreateFileA, a);
    HidLink link;
    EXPECT_EQ(ListBoards(platform, link), std::vector<std::string>{"B"});
    // Closing the invalid handle reports failure with 0 and is not counted as a misuse, which the
    // next line confirms.
    EXPECT_EQ(platform.CloseHandle(InvalidHandle), 0);
    ExpectCleanBooks(platform, 0);
}

TEST(Enumeration, FailedClassDevsGivesAnEmptyPass) {
    SimulatedPlatform platform;
    // A board is plugged in so that the empty list can come only from the failed call.
    platform.Plug(MakeBoard(u"A"));
    platform.FailNext(Op::SetupDiGetClassDevsA);
    HidLink link;
    EXPECT_TRUE(ListBoards(platform, link).empty());
    // The end is marked even though no interface was walked, so a caller can rely on the flag
    // after a failed start too.
    EXPECT_TRUE(link.EnumerationEnded);
    ExpectCleanBooks(platform, 0);
}

}  // namespace
}  // namespace zaprix::device
