// Start-up, the device switch and shutdown, through the window on the simulated platform.

#include "BoardStrings.h"
#include "Rig.h"

#include <QTimer>

namespace zaprix::test {
namespace {

QTimer* TimerOf(const Rig& rig) { return rig.window->Timer(); }

// With no board listed where the platform tells of arrivals, the poll timer waits
// stopped for their word and the slow arrival check runs instead; where it tells
// nothing, the timer polls as designed.
TEST(Lifecycle, StartUpWithZeroOneAndThreeBoards) {
    struct Case {
        int boards;
        bool told;  // the platform tells of arrivals
        bool serNoEnabled;
        std::string selected;
    };
    for (const Case& c : {Case{0, true, false, ""}, Case{0, false, false, ""}, Case{1, true, false, "S1"},
                          Case{3, true, true, "S3"}, Case{3, false, true, "S3"}}) {
        SCOPED_TRACE(std::to_string(c.boards) + (c.told ? " boards, told of arrivals" : " boards, told nothing"));
        Rig rig;
        rig.platform.SetNotifications(c.told);
        rig.platform.Plug(device::sim::MakeMouse());
        for (int i = 1; i <= c.boards; ++i) rig.AddBoard(std::u16string{u'S', static_cast<char16_t>(u'0' + i)});
        rig.Start();
        const auto& link = rig.window->Link();
        auto* serNo = rig.List(QStringLiteral("SerNo"));
        EXPECT_EQ(serNo->count(), c.boards);
        EXPECT_EQ(serNo->isEnabledTo(rig.Find<QWidget>(QStringLiteral("Frame1"))), c.serNoEnabled);
        EXPECT_EQ(serNo->currentText().toStdString(), c.selected);
        EXPECT_EQ(link.Connected, c.boards > 0);
        EXPECT_EQ(link.SettingsLoaded, c.boards > 0);
        EXPECT_TRUE(link.ScanComplete);
        EXPECT_FALSE(link.SwitchPending);
        const bool waits = c.boards == 0 && c.told;
        EXPECT_EQ(TimerOf(rig)->isActive(), !waits);
        EXPECT_EQ(rig.window->ArrivalCheck()->isActive(), waits);
        EXPECT_EQ(TimerOf(rig)->interval(), 50);
        EXPECT_TRUE(rig.window->isVisible());
        for (int i = 0; i < 8; ++i) EXPECT_EQ(link.BitMasks[static_cast<std::size_t>(i)], 1 << i);
        for (const auto entry : link.LastInputBytes) EXPECT_EQ(entry, 999);
        if (c.boards == 3) {
            EXPECT_EQ(rig.platform.DeviceOf(link.FeatureHandle), 3);  // the mouse is 0
        }
        // Scanning and loading write no setting.
        EXPECT_TRUE(rig.SettingWrites().empty());
        rig.ExpectCleanBooks();
    }
}

TEST(Lifecycle, ScanUnchecksEveryInvertBoxAndSelectsTheLastBoardWithoutSwitching) {
    Rig rig;
    rig.AddBoard(u"A");
    rig.AddBoard(u"B");
    rig.Create();
    rig.Box(QStringLiteral("Check1_5"))->setChecked(true);
    rig.Start();
    EXPECT_FALSE(rig.Box(QStringLiteral("Check1_5"))->isChecked());
    EXPECT_EQ(rig.SerialEntries(), (std::vector<std::string>{"A", "B"}));
    // Selecting entries while listing opened nothing: one pass of OpenSelectedBoard only.
    EXPECT_EQ(rig.platform.CountOf(Op::SetupDiGetClassDevsA), 2u);
}

TEST(Lifecycle, SerialTextsAsListed) {
    Rig rig;
    rig.AddBoard(u"");
    rig.AddBoard(std::u16string(60, u'9'));
    rig.AddBoard(u"\u00C4-1");
    rig.AddBoard(u"");
    rig.Start();
    EXPECT_EQ(rig.SerialEntries(), (std::vector<std::string>{"", std::string(60, '9'), "\xC3\x84-1", ""}));
    // The empty serial of the last board listed is selected, and it opens.
    EXPECT_TRUE(rig.window->Link().Connected);
    EXPECT_EQ(rig.platform.DeviceOf(rig.window->Link().FeatureHandle), 0);
}

// Every kind of board string, as serial and as manufacturer and product: listed
// whole, each entry opens its own board, and the labels show the board's text.
TEST(Lifecycle, BoardStringsListedWholeAndPicked) {
    Rig rig;
    std::vector<std::string> texts;
    std::vector<DeviceId> ids;
    for (const auto& s : BoardStrings()) {
        auto board = device::sim::MakeBoard(s.units);
        board.manufacturer = s.units;
        board.product = s.units;
        ids.push_back(rig.AddBoard(board));
        texts.push_back(s.text);
    }
    rig.Start();
    EXPECT_EQ(rig.SerialEntries(), texts);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(BoardStrings()[i].name);
        rig.UserPicks(QStringLiteral("SerNo"), static_cast<int>(i));
        ASSERT_TRUE(rig.window->Link().Connected);
        EXPECT_EQ(rig.platform.DeviceOf(rig.window->Link().FeatureHandle), ids[i]);
        EXPECT_EQ(rig.List(QStringLiteral("SerNo"))->currentText().toStdString(), texts[i]);
        EXPECT_EQ(rig.Label(QStringLiteral("lblManuf"))->text().toStdString(), " " + texts[i]);
        EXPECT_EQ(rig.Label(QStringLiteral("lblProduct"))->text().toStdString(), " " + texts[i]);
    }
    rig.ExpectCleanBooks();
}

TEST(Lifecycle, PickingAnotherBoardSwitchesTheLink) {
    Rig rig;
    const auto a = rig.AddBoard(u"A");
    auto slow = device::sim::MakeBoard(u"B");
    slow.featureReportByteLength = 40;
    slow.inputReportByteLength = 20;
    rig.AddBoard(slow);
    rig.Start();
    ASSERT_EQ(rig.window->Link().Capabilities.FeatureReportByteLength, 40);
    rig.platform.ClearCalls();

    rig.UserPicks(QStringLiteral("SerNo"), 0);
    const auto& link = rig.window->Link();
    EXPECT_TRUE(link.Connected);
    EXPECT_FALSE(link.SwitchPending);
    EXPECT_TRUE(link.SettingsLoaded);
    EXPECT_EQ(rig.platform.DeviceOf(link.FeatureHandle), a);
    EXPECT_EQ(link.Capabilities.FeatureReportByteLength, 65);
    EXPECT_EQ(link.Capabilities.InputReportByteLength, 17);
    EXPECT_TRUE(TimerOf(rig)->isActive());
    EXPECT_EQ(TimerOf(rig)->interval(), 250);
    // The list is not rebuilt by a switch.
    EXPECT_EQ(rig.SerialEntries(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(rig.platform.CountOf(Op::SetupDiGetClassDevsA), 1u);
    rig.ExpectCleanBooks();
}

TEST(Lifecycle, PickingTheConnectedBoardClosesAndReopensIt) {
    Rig rig;
    const auto a = rig.AddBoard(u"A");
    rig.Start();
    const auto before = rig.window->Link().FeatureHandle;
    rig.platform.ClearCalls();
    // The list is disabled with one board; a pick can still come (keyboard focus
    // aside), and it is the connected board that is picked again.
    rig.List(QStringLiteral("SerNo"))->setEnabled(true);
    rig.UserPicks(QStringLiteral("SerNo"), 0);
    const auto& link = rig.window->Link();
    EXPECT_TRUE(link.Connected);
    EXPECT_NE(link.FeatureHandle, before);
    EXPECT_EQ(rig.platform.DeviceOf(link.FeatureHandle), a);
    EXPECT_EQ(rig.platform.CountOf(Op::CloseHandle), 2u);
    // Reloaded: one read-back request and its eight reads.
    EXPECT_EQ(rig.platform.CountOf(Op::HidD_SetFeature), 1u);
    EXPECT_EQ(rig.platform.CountOf(Op::HidD_GetFeature), 8u);
    rig.ExpectCleanBooks();
}

TEST(Lifecycle, PickingABoardJustUnpluggedLeavesTheSwitchPendingUntilATickFindsOne) {
    Rig rig;
    rig.AddBoard(u"A");
    const auto b = rig.AddBoard(u"B");
    const auto c = rig.AddBoard(u"C");
    rig.Start();
    rig.platform.Unplug(b);
    rig.UserPicks(QStringLiteral("SerNo"), 1);
    const auto& link = rig.window->Link();
    EXPECT_FALSE(link.Connected);
    EXPECT_TRUE(link.SwitchPending);
    EXPECT_FALSE(link.SettingsLoaded);
    EXPECT_EQ(rig.List(QStringLiteral("Enc1"))->count(), 0);
    EXPECT_TRUE(TimerOf(rig)->isActive());
    rig.ExpectCleanBooks();

    rig.Tick();
    EXPECT_TRUE(link.Connected);
    EXPECT_FALSE(link.SwitchPending);
    EXPECT_EQ(rig.SerialEntries(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(rig.platform.DeviceOf(link.FeatureHandle), c);
    rig.ExpectCleanBooks();
}

// A board plugged in while another is open: where the platform tells of arrivals it
// joins SerNo at the next tick, and leaves it when unplugged, while the open board's
// link, its handles, its panel and the selection stay as they were; where the platform
// tells nothing, SerNo stays as listed until the link is lost, as it always did.
TEST(Lifecycle, BoardsArrivingAndLeavingWhileOneIsOpenJoinAndLeaveSerNo) {
    for (const bool notifications : {true, false}) {
        SCOPED_TRACE(notifications ? "told of arrivals" : "told nothing");
        Rig rig;
        rig.platform.SetNotifications(notifications);
        const auto a = rig.AddBoard(u"A");
        rig.platform.Board(a).SetInverted(6, true);
        rig.Start();
        rig.Tick();
        const auto& link = rig.window->Link();
        ASSERT_TRUE(link.Connected);
        ASSERT_TRUE(rig.Box(QStringLiteral("Check1_5"))->isChecked());
        const auto feature = link.FeatureHandle;
        const auto read = link.ReadHandle;
        rig.platform.ClearCalls();

        const auto b = rig.AddBoard(u"B");
        rig.Tick();
        EXPECT_EQ(rig.SerialEntries(), notifications ? (std::vector<std::string>{"A", "B"})
                                                     : (std::vector<std::string>{"A"}));
        EXPECT_EQ(rig.List(QStringLiteral("SerNo"))->currentText().toStdString(), "A");
        EXPECT_EQ(rig.List(QStringLiteral("SerNo"))->isEnabled(), notifications);
        EXPECT_EQ(link.FeatureHandle, feature);
        EXPECT_EQ(link.ReadHandle, read);
        EXPECT_TRUE(link.Connected && link.SettingsLoaded && !link.SwitchPending);
        EXPECT_TRUE(rig.Box(QStringLiteral("Check1_5"))->isChecked());
        // Nothing asked of the open board, and no reload.
        EXPECT_EQ(rig.platform.CountOf(Op::HidD_SetFeature), 0u);
        EXPECT_EQ(rig.platform.CountOf(Op::HidD_GetFeature), 0u);
        EXPECT_EQ(rig.platform.CountOf(Op::SetupDiGetClassDevsA), notifications ? 1u : 0u);
        rig.ExpectCleanBooks();

        // A tick with nothing new lists nothing.
        rig.platform.ClearCalls();
        rig.Tick();
        EXPECT_EQ(rig.platform.CountOf(Op::SetupDiGetClassDevsA), 0u);

        rig.platform.Unplug(b);
        rig.Tick();
        EXPECT_EQ(rig.SerialEntries(), std::vector<std::string>{"A"});
        EXPECT_FALSE(rig.List(QStringLiteral("SerNo"))->isEnabled());
        EXPECT_EQ(link.FeatureHandle, feature);
        EXPECT_TRUE(rig.Box(QStringLiteral("Check1_5"))->isChecked());
        rig.ExpectCleanBooks();

        // The entry that joined is one a user can pick.
        if (notifications) {
            rig.platform.Replug(b);
            rig.Tick();
            rig.UserPicks(QStringLiteral("SerNo"), 1);
            EXPECT_EQ(rig.platform.DeviceOf(link.FeatureHandle), b);
            rig.ExpectCleanBooks();
        }
    }
}

TEST(Lifecycle, ShutdownClosesTheLinkOnceAndIgnoresLaterPicks) {
    Rig rig;
    rig.AddBoard(u"A");
    rig.AddBoard(u"B");
    rig.Start();
    rig.platform.ClearCalls();
    rig.window->close();
    EXPECT_FALSE(TimerOf(rig)->isActive());
    EXPECT_EQ(rig.platform.CountOf(Op::CloseHandle), 2u);
    EXPECT_FALSE(rig.window->Link().ScanComplete);
    EXPECT_EQ(rig.platform.OpenDeviceHandleCount(), 0u);

    rig.UserPicks(QStringLiteral("SerNo"), 0);
    EXPECT_FALSE(TimerOf(rig)->isActive());
    EXPECT_EQ(rig.platform.CountOf(Op::CreateFileA), 0u);
    rig.window.reset();  // destroying the window after close closes nothing again
    EXPECT_EQ(rig.platform.DoubleCloses(), 0u);
}

TEST(Lifecycle, ShutdownWhileDisconnectedClosesNoHandle) {
    Rig rig;
    rig.Start();
    rig.platform.ClearCalls();
    rig.window->close();
    EXPECT_EQ(rig.platform.CountOf(Op::CloseHandle), 0u);
    EXPECT_EQ(rig.platform.DoubleCloses(), 0u);
}

}  // namespace
}  // namespace zaprix::test
