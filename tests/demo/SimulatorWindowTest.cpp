// The demo's simulator window on the simulated platform, with the real main window
// beside it where the effect shows there.

#include "demo/FirmwareVersion.h"
#include "demo/SimulatorWindow.h"
#include "device/sim/SimulatedPlatform.h"
#include "protocol/Version.h"
#include "ui/frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace zaprix::demo {
namespace {

using device::sim::DeviceId;
using device::sim::Op;

// Goes through all 65536 version numbers, so label and parser are shown to be inverses over the
// full range. The counter is wider than 16 bits because a 16-bit one would wrap and never end the
// loop.
TEST(FirmwareVersionTest, EveryLabelTheWindowShowsReadsBackAsItsNumber) {
    for (unsigned v = 0; v <= 0xFFFF; ++v) {
        const auto label = protocol::VersionLabel(static_cast<std::uint16_t>(v));
        ASSERT_EQ(ParseVersionLabel(label), std::optional<std::uint16_t>(v)) << label;
    }
}

// The part after the dot is hexadecimal with one or two digits, so 1.a and 1.0A are both 0x010A,
// and a leading zero is accepted. Signs, spaces, a 0x prefix, a third digit or a second dot refuse
// the whole text instead of being skipped.
TEST(FirmwareVersionTest, TextThatIsNoVersionIsRefused) {
    struct Case {
        const char* text;
        std::optional<std::uint16_t> want;
    };
    const Case cases[] = {
        {"1.a", 0x010A},  {"1.0A", 0x010A}, {"01.3", 0x0103}, {"", std::nullopt},
        {"1", std::nullopt}, {"1.", std::nullopt}, {".3", std::nullopt}, {"1.100", std::nullopt},
        {"256.0", std::nullopt}, {"1.G", std::nullopt}, {"1.3.1", std::nullopt}, {"-1.3", std::nullopt},
        {"1.-3", std::nullopt}, {"1.+3", std::nullopt}, {"1 .3", std::nullopt}, {"1.0x3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseVersionLabel(c.text), c.want) << '"' << c.text << '"';
}

// Two boards on one platform, with the simulator window always present and the main window only
// where a test starts it. Both windows work on the same platform object, so a change made in one
// shows in the other without any direct link between them.
class SimulatorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window opens the board it lists last, the one plugged in last.
        secondId = platform.Plug(device::sim::MakeBoard(u"ZX-2"));
        auto first = device::sim::MakeBoard(u"ZX-1");
        // 0x0101 is firmware 1.1, too old for the self-test button, so a test can watch it become
        // enabled.
        first.versionNumber = 0x0101;
        firstId = platform.Plug(first);
        simulator = std::make_unique<SimulatorWindow>(platform, std::vector<DeviceId>{firstId, secondId});
    }
    // The main window on the first board, which it opens first.
    void StartMainWindow() {
        window = std::make_unique<ui::frmMain>(platform);
        window->Form_Load();
        ASSERT_EQ(Label("lblVersion")->text(), QStringLiteral(" 1.1"));
    }

    // Pages are found by object name, Board_ followed by the serial. Widgets such as Firmware
    // exist once on each page, so a lookup has to start from the page and not from the window.
    QWidget* Page(const char* serial) const {
        auto* page = simulator->findChild<QWidget*>(QStringLiteral("Board_") + QLatin1String(serial));
        EXPECT_NE(page, nullptr) << serial;
        return page;
    }
    template <class T>
    T* On(const char* serial, const QString& name) const {
        auto* widget = Page(serial)->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << serial << " " << name.toStdString();
        return widget;
    }
    QLabel* Label(const char* name) const { return window->findChild<QLabel*>(QLatin1String(name)); }
    QPushButton* SelfTestButton() const { return window->findChild<QPushButton*>(QStringLiteral("Selftest")); }
    void TypeFirmware(const char* serial, const QString& text) const {
        auto* field = On<QLineEdit>(serial, QStringLiteral("Firmware"));
        field->setText(text);
        // Setting the text from code does not emit editingFinished as a user's Enter does, so it
        // is emitted by hand.
        emit field->editingFinished();
    }
    // Asks the simulated board itself and not the window's buttons, in ascending order, so results
    // can be compared as lists.
    std::vector<int> PressedOn(DeviceId id) {
        std::vector<int> out;
        for (int b = 1; b <= 128; ++b) {
            if (platform.Board(id).Pressed(b)) out.push_back(b);
        }
        return out;
    }

    // Declared before the windows because they are built on it; members are destroyed in reverse,
    // so it outlives both.
    device::sim::SimulatedPlatform platform;
    DeviceId firstId = device::sim::NoDevice;
    DeviceId secondId = device::sim::NoDevice;
    std::unique_ptr<SimulatorWindow> simulator;
    std::unique_ptr<ui::frmMain> window;
};

TEST_F(SimulatorWindowTest, EachBoardHasItsPageWithItsCurrentState) {
    EXPECT_TRUE(On<QCheckBox>("ZX-1", QStringLiteral("Plugged"))->isChecked());
    EXPECT_EQ(On<QLineEdit>("ZX-1", QStringLiteral("Firmware"))->text(), QStringLiteral("1.1"));
    EXPECT_EQ(On<QLineEdit>("ZX-2", QStringLiteral("Firmware"))->text(), QStringLiteral("1.10"));
    // A verdict of 0 is shown as a word instead of a number.
    EXPECT_EQ(On<QSpinBox>("ZX-2", QStringLiteral("Verdict"))->text(), QStringLiteral("passed"));
    EXPECT_TRUE(On<QCheckBox>("ZX-2", QStringLiteral("Answers"))->isChecked());
    for (int b : {1, 64, 128}) EXPECT_NE(On<QToolButton>("ZX-2", QStringLiteral("Button%1").arg(b)), nullptr);
}

// Each plug acts on its own board only, and the same device ID is good again after the board
// returns.
TEST_F(SimulatorWindowTest, ThePlugTakesTheBoardOffAndBackOnItsOwn) {
    On<QCheckBox>("ZX-2", QStringLiteral("Plugged"))->setChecked(false);
    EXPECT_FALSE(platform.IsPlugged(secondId));
    EXPECT_TRUE(platform.IsPlugged(firstId));
    On<QCheckBox>("ZX-2", QStringLiteral("Plugged"))->setChecked(true);
    EXPECT_TRUE(platform.IsPlugged(secondId));
}

// Goes up to 1.3 and back down to 1.2, since the self-test button must be switched off again as
// well as on.
TEST_F(SimulatorWindowTest, ANewFirmwareResetsTheBoardAndTheWindowOpensAndClosesItsGates) {
    StartMainWindow();
    EXPECT_FALSE(SelfTestButton()->isEnabled());

    TypeFirmware("ZX-1", QStringLiteral("1.3"));
    EXPECT_EQ(platform.Interface(firstId).versionNumber, 0x0103);
    // Checked before the event loop runs again, so the restart must have begun inside the edit
    // itself. The new label appears later, while qWaitFor processes events.
    EXPECT_TRUE(simulator->Restarting(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Label("lblVersion")->text() == QStringLiteral(" 1.3"); }, 10000));
    EXPECT_TRUE(SelfTestButton()->isEnabled());

    TypeFirmware("ZX-1", QStringLiteral("1.2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Label("lblVersion")->text() == QStringLiteral(" 1.2"); }, 10000));
    EXPECT_FALSE(SelfTestButton()->isEnabled());
    // The restart has to come to an end too, and not only bring the new label.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !simulator->Restarting(0); }, 10000));
}

// Resetting ZX-2 must not disturb the link to ZX-1, so the wait is for index 1 to finish and the
// label must still read 1.1 afterwards.
TEST_F(SimulatorWindowTest, AResetOfABoardTheWindowDoesNotReadLeavesTheWindowAlone) {
    StartMainWindow();
    TypeFirmware("ZX-2", QStringLiteral("1.3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !simulator->Restarting(1); }, 10000));
    EXPECT_TRUE(window->Link().Connected);
    EXPECT_EQ(Label("lblVersion")->text(), QStringLiteral(" 1.1"));

    // Picked by the user, it opens with its new firmware and stays open.
    auto* serials = window->findChild<QComboBox*>(QStringLiteral("SerNo"));
    const int position = serials->findText(QStringLiteral("ZX-2"));
    ASSERT_GE(position, 0);
    serials->setCurrentIndex(position);
    // The activated signal comes only from a user's choice; changing the index from code does not
    // emit it.
    emit serials->activated(position);
    EXPECT_EQ(Label("lblVersion")->text(), QStringLiteral(" 1.3"));
    // Several polls in a row, because a board wrongly taken for lost would show only at a later
    // read.
    for (int tick = 0; tick < 5; ++tick) window->Poller().PollInputReport();
    EXPECT_TRUE(window->Link().Connected);
    EXPECT_EQ(Label("lblVersion")->text(), QStringLiteral(" 1.3"));
}

// A refused text has three effects to rule out: a changed version, a restart, and the bad text
// staying in the field, which goes back to 1.1.
TEST_F(SimulatorWindowTest, TextThatIsNoVersionLeavesTheBoardAsItWas) {
    TypeFirmware("ZX-1", QStringLiteral("1.100"));
    EXPECT_EQ(platform.Interface(firstId).versionNumber, 0x0101);
    EXPECT_FALSE(simulator->Restarting(0));
    EXPECT_EQ(On<QLineEdit>("ZX-1", QStringLiteral("Firmware"))->text(), QStringLiteral("1.1"));
}

// Without a plugged board there is nothing to take off and put back, so the number changes at
// once. A restart here would end by plugging in a board the user had taken out.
TEST_F(SimulatorWindowTest, AnUnpluggedBoardTakesItsNewFirmwareWithNoResetAndStaysUnplugged) {
    On<QCheckBox>("ZX-1", QStringLiteral("Plugged"))->setChecked(false);
    TypeFirmware("ZX-1", QStringLiteral("1.3"));
    EXPECT_EQ(platform.Interface(firstId).versionNumber, 0x0103);
    EXPECT_FALSE(simulator->Restarting(0));
    EXPECT_FALSE(platform.IsPlugged(firstId));
}

// The same board is tested twice with verdicts 7 and 0. The firmware is raised to 1.3 first
// because the button is disabled below that, and it becomes enabled only after the restart.
TEST_F(SimulatorWindowTest, TheVerdictIsWhatTheSelfDiagnosticGives) {
    StartMainWindow();
    TypeFirmware("ZX-1", QStringLiteral("1.3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return SelfTestButton()->isEnabled(); }, 10000));
    On<QSpinBox>("ZX-1", QStringLiteral("Verdict"))->setValue(7);
    EXPECT_EQ(platform.Board(firstId).selfTestVerdict, 7);
    SelfTestButton()->click();
    // Kept as a copy because the second run writes its result to the same label.
    const QString failed = Label("TestResult")->text();
    On<QSpinBox>("ZX-1", QStringLiteral("Verdict"))->setValue(0);
    SelfTestButton()->click();
    const QString passed = Label("TestResult")->text();
    EXPECT_TRUE(failed.contains(QLatin1String("7"))) << failed.toStdString();
    EXPECT_NE(failed, passed);
}

// Switching off the answers makes feature transfers fail while input reports go on, so the main
// window stays connected and its buttons keep working.
TEST_F(SimulatorWindowTest, ABoardThatDoesNotAnswerFailsItsFeatureTransfersOnly) {
    StartMainWindow();
    // Counted before the fault, so that later comparisons do not depend on what the main window
    // wrote while starting.
    const auto writes = platform.Board(firstId).SettingWrites();
    On<QCheckBox>("ZX-2", QStringLiteral("Answers"))->setChecked(false);
    On<QCheckBox>("ZX-1", QStringLiteral("Answers"))->setChecked(false);
    platform.ClearCalls();
    window->findChild<QCheckBox*>(QStringLiteral("Check1_1"))->click();
    // Guards the loop below, which would pass without checking anything if the click had sent no
    // report. Each attempt is recorded even though it fails, marked as injected.
    ASSERT_FALSE(platform.CallsOf(Op::HidD_SetFeature).empty());
    for (const auto& call : platform.CallsOf(Op::HidD_SetFeature)) EXPECT_TRUE(call.injected);
    EXPECT_EQ(platform.Board(firstId).SettingWrites(), writes);
    window->Poller().PollInputReport();
    EXPECT_TRUE(window->Link().Connected) << "the buttons still report";

    // Answering again on one board lifts its rule and keeps the other's.
    On<QCheckBox>("ZX-1", QStringLiteral("Answers"))->setChecked(true);
    platform.ClearCalls();
    window->findChild<QCheckBox*>(QStringLiteral("Check1_2"))->click();
    ASSERT_FALSE(platform.CallsOf(Op::HidD_SetFeature).empty());
    for (const auto& call : platform.CallsOf(Op::HidD_SetFeature)) EXPECT_FALSE(call.injected);
    EXPECT_GT(platform.Board(firstId).SettingWrites(), writes);
}

// A button on a board can be held by the mouse or by the moving pattern. The test checks that the
// pattern never releases what the mouse holds.
TEST_F(SimulatorWindowTest, AButtonHeldWithTheMouseIsPressedOnItsBoardUntilReleased) {
    // The pattern is on from the start and would mix its buttons with the held one.
    simulator->findChild<QCheckBox*>(QStringLiteral("Pattern"))->setChecked(false);
    EXPECT_TRUE(PressedOn(firstId).empty()) << "switching the pattern off releases its buttons";

    auto* key = On<QToolButton>("ZX-1", QStringLiteral("Button100"));
    simulator->show();
    // The window has to be on the screen before simulated mouse events are sent to its button.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(simulator.get()));
    QTest::mousePress(key, Qt::LeftButton);
    EXPECT_EQ(PressedOn(firstId), std::vector<int>{100});
    EXPECT_TRUE(PressedOn(secondId).empty());
    // The pattern, back on, moves around the held button and leaves it down.
    simulator->findChild<QCheckBox*>(QStringLiteral("Pattern"))->setChecked(true);
    for (int step = 0; step < 200; ++step) {
        // Stepped by hand, so 200 steps need no waiting for a timer. Checking after every step
        // catches a release that a later step would undo.
        simulator->AdvancePattern();
        ASSERT_TRUE(platform.Board(firstId).Pressed(100)) << "step " << step;
    }
    // Switched off before the mouse is released, so the empty list below depends on the release
    // alone.
    simulator->findChild<QCheckBox*>(QStringLiteral("Pattern"))->setChecked(false);
    QTest::mouseRelease(key, Qt::LeftButton);
    EXPECT_TRUE(PressedOn(firstId).empty());
}

// One step puts the same buttons down on both boards, and the next step changes them. The first
// result must not be empty, or two idle boards would count as equal.
TEST_F(SimulatorWindowTest, ThePatternMovesOnEveryBoard) {
    simulator->AdvancePattern();
    const auto before = PressedOn(firstId);
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(PressedOn(secondId), before);
    simulator->AdvancePattern();
    EXPECT_NE(PressedOn(firstId), before);
}

// The simulator opens on the tab of the board the main window reads.
TEST_F(SimulatorWindowTest, OpensOnTheTabOfTheBoardTheWindowReads) {
    StartMainWindow();
    auto* tabs = simulator->findChild<QTabWidget*>(QStringLiteral("Boards"));
    ASSERT_NE(tabs, nullptr);
    // Moves to the other tab first, so that the return to ZX-1 below is a real change and not the
    // starting state.
    simulator->ShowBoard(u"ZX-2");
    EXPECT_EQ(tabs->currentWidget(), Page("ZX-2"));
    // The main window gives the serial as a UTF-8 string, while the simulator takes UTF-16.
    simulator->ShowBoard(QString::fromStdString(window->SelectedSerial()).toStdU16String());
    EXPECT_EQ(tabs->currentWidget(), Page("ZX-1"));
    simulator->ShowBoard(u"ZX-9");  // no such board: the tab stays
    EXPECT_EQ(tabs->currentWidget(), Page("ZX-1"));
}

// Beside the main window where the screen has room, and inside the screen always.
TEST(SimulatorPlace, BesideTheMainWindowAndInsideTheScreen) {
    // The geometry is tested as plain numbers, without opening a window.
    struct Case {
        const char* name;
        QRect main;
        QSize size;
        QRect available;
        QPoint want;
    };
    // The gap is 16. Right of the first window is 100 + 670 + 16 = 786; left of the second is 600
    // - 507 - 16 = 77. If neither side fits, x is 1280 - 507 = 773. A window that would end below
    // the area is raised, here to 1024 - 700 = 324. With the panel the area ends at 30 + 700 =
    // 730, so y becomes 30.
    const Case cases[] = {
        {"room on the right", {100, 50, 670, 600}, {507, 700}, {0, 0, 1600, 1200}, {786, 50}},
        {"no room right, room left", {600, 80, 670, 600}, {507, 700}, {0, 0, 1280, 1024}, {77, 80}},
        {"room on neither side: at the right edge", {300, 80, 670, 600}, {507, 700}, {0, 0, 1280, 1024}, {773, 80}},
        {"too low: raised into the area", {100, 500, 670, 600}, {507, 700}, {0, 0, 1600, 1024}, {786, 324}},
        {"an area that does not start at 0 (a panel)", {40, 40, 670, 600}, {507, 700}, {0, 30, 1200, 700}, {693, 30}},
        {"larger than the area: its top-left corner", {0, 0, 670, 600}, {2000, 2000}, {0, 24, 1280, 1000}, {0, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = PlaceBeside(c.main, c.size, c.available);
        EXPECT_EQ(at, c.want);
        // A window larger than the area cannot lie inside it, so the last case is checked by its
        // corner alone.
        if (c.size.width() <= c.available.width() && c.size.height() <= c.available.height()) {
            EXPECT_TRUE(c.available.contains(QRect(at, c.size)));
        }
    }
}

}  // namespace
}  // namespace zaprix::demo
