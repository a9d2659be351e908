// The window for a user who scrolls past it, moves through it with Tab, or hears it
// through a screen reader: none of that writes to the board or loses the focus, and
// every control says what it is.

#include "Rig.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QItemSelectionModel>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QWheelEvent>

#include <set>
#include <vector>

namespace zaprix::test {
namespace {

class WindowAccess : public ::testing::Test {
protected:
    void SetUp() override {
        (void)rig.AddBoard(device::sim::MakeBoard(u"A0"));  // two boards: SerNo can be used
        id = rig.AddBoard(device::sim::MakeBoard(u"A1"));
        rig.Start();
        ASSERT_TRUE(rig.window->Link().SettingsLoaded);
        rig.window->Timer()->stop();  // the test ticks, if at all
        rig.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(rig.window.get()));
        rig.platform.ClearCalls();
    }
    // Two notches down over the middle of the widget, as a mouse wheel sends them.
    static void Wheel(QWidget* widget) {
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        for (int notch = 0; notch < 2; ++notch) {
            QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(widget, &event);
        }
    }
    static QString Name(QWidget* widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
    }
    // The name of the label that labels `widget`, a text label rather than a frame.
    static QString Caption(QWidget* widget) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (accessible == nullptr) return {};
        for (const auto& [label, relation] : accessible->relations(QAccessible::Label)) {
            if (label->role() == QAccessible::StaticText) return label->text(QAccessible::Name);
        }
        return {};
    }

    Rig rig;
    DeviceId id = 0;
};

// A wheel turned over a list on the way elsewhere changes nothing; once the user has
// clicked into the list (or tabbed to it), the wheel moves its selection as before.
TEST_F(WindowAccess, TheWheelChangesOnlyAListWithTheFocus) {
    for (const char* name : {"Enc1", "Enc16", "Delay", "SerNo"}) {
        SCOPED_TRACE(name);
        ui::DropDownList* list = rig.List(QString::fromLatin1(name));
        rig.List(QStringLiteral("Enc9"))->setFocus();
        ASSERT_FALSE(list->hasFocus());
        const int before = list->currentIndex();
        Wheel(list);
        EXPECT_EQ(list->currentIndex(), before);
        EXPECT_FALSE(list->hasFocus()) << "the wheel took the focus";
        EXPECT_TRUE(rig.SentFeatures().empty());
        EXPECT_TRUE(rig.window->Link().Connected);
    }
    ui::DropDownList* enc1 = rig.List(QStringLiteral("Enc1"));
    enc1->setFocus();
    ASSERT_TRUE(enc1->hasFocus());
    Wheel(enc1);
    EXPECT_EQ(enc1->currentIndex(), 2);
    EXPECT_EQ(rig.SettingWrites().size(), 2u);
    EXPECT_EQ(rig.platform.Board(id).EncoderMode(1), 4);
}

// Tab goes round the controls of the client area and never into the ones below it,
// where a text box would keep it.
TEST_F(WindowAccess, TabStaysInTheClientArea) {
    const QRect client = rig.window->rect();
    ASSERT_TRUE(rig.List(QStringLiteral("SerNo"))->isEnabled());
    rig.List(QStringLiteral("SerNo"))->setFocus();
    std::set<QString> visited;
    for (int press = 0; press < 120; ++press) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "the focus went nowhere after " << press << " presses";
        const QRect place(focused->mapTo(rig.window.get(), QPoint(0, 0)), focused->size());
        EXPECT_TRUE(client.contains(place)) << focused->objectName().toStdString() << " is out of sight";
        visited.insert(focused->objectName());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    for (const char* reached : {"SerNo", "Enc1", "Enc16", "Check1_0", "Check1_31", "Delay", "RotaryPulse"}) {
        EXPECT_EQ(visited.count(QString::fromLatin1(reached)), 1u) << reached << " never had the focus";
    }
    for (const char* below : {"Selftest", "Text1", "Text2"}) EXPECT_EQ(visited.count(QString::fromLatin1(below)), 0u);
    EXPECT_TRUE(rig.SentFeatures().empty());
}

// Every control says what it sets: a box or a button by its name, a list by its
// caption (the label it is the buddy of, which a screen reader reads with it) and its
// entry as its value, as the toolkit's own lists do; a tile says which button it
// shows and whether the board reports it pressed.
TEST_F(WindowAccess, EveryControlSaysWhatItSets) {
    struct Case {
        const char* widget;
        const char* name;  // for a list, its caption
    };
    const Case cases[] = {
        {"SerNo", "Serial Number"},
        {"Enc1", "B1 B2"},
        {"Enc9", "B17 B18"},
        {"Enc16", "B31 B32"},
        {"Check1_0", "Invert B1"},
        {"Check1_2", "Invert B3"},
        {"Check1_31", "Invert B32"},
        {"Delay", "Pulse width"},
        {"RotaryPulse", "Rotary switch produces button pulses"},
        {"RotStart", "Rotary switches starting position"},
        {"Selftest", "Self Diagnostic"},
        {"Shape1_0", "Button 1"},
        {"Shape1_36", "Button 37"},
        {"Shape1_127", "Button 128"},
    };
    for (const Case& c : cases) {
        QWidget* widget = rig.Find<QWidget>(QString::fromLatin1(c.widget));
        const QString said = qobject_cast<QComboBox*>(widget) != nullptr ? Caption(widget) : Name(widget);
        EXPECT_EQ(said.toStdString(), c.name) << c.widget;
    }
    QAccessibleInterface* enc1 = QAccessible::queryAccessibleInterface(rig.List(QStringLiteral("Enc1")));
    ASSERT_NE(enc1, nullptr);
    EXPECT_EQ(enc1->role(), QAccessible::ComboBox);
    EXPECT_EQ(enc1->text(QAccessible::Value).toStdString(), "off");

    // Whatever takes input says something of its own.
    std::set<QString> names;
    for (QWidget* widget : rig.window->findChildren<QWidget*>()) {
        const bool list = qobject_cast<QComboBox*>(widget) != nullptr;
        const bool control = list || qobject_cast<QAbstractButton*>(widget) != nullptr ||
                             qobject_cast<QPlainTextEdit*>(widget) != nullptr;
        if (!control) continue;
        const QString name = list ? Caption(widget) : Name(widget);
        EXPECT_FALSE(name.isEmpty()) << widget->objectName().toStdString();
        EXPECT_NE(name, QStringLiteral("Check1")) << widget->objectName().toStdString();
        EXPECT_TRUE(names.insert(name).second) << name.toStdString() << " names two controls";
    }

    // Button 37 pressed on the board: its tile's state says so, then no longer.
    QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(rig.Find<QWidget>(QStringLiteral("Shape1_36")));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->role(), QAccessible::CheckBox);
    EXPECT_TRUE(tile->state().readOnly);
    EXPECT_FALSE(tile->state().checked);
    rig.platform.Board(id).SetPressed(37, true);
    rig.Tick();
    EXPECT_TRUE(tile->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(rig.Find<QWidget>(QStringLiteral("Shape1_35")))->state().checked);
    rig.platform.Board(id).SetPressed(37, false);
    rig.Tick();
    EXPECT_FALSE(tile->state().checked);
}


std::vector<QString> FocusOrder(QWidget* first, int presses) {
    std::vector<QString> order;
    first->setFocus();
    for (int press = 0; press < presses; ++press) {
        QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr) break;
        order.push_back(focused->objectName());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    return order;
}

// Tab follows the rows: each encoder's list, then the invert boxes of its two inputs.
TEST_F(WindowAccess, TabFollowsTheRows) {
    std::vector<QString> expected{QStringLiteral("SerNo")};
    for (int n = 1; n <= 16; ++n) {
        expected.push_back(QStringLiteral("Enc%1").arg(n));
        expected.push_back(QStringLiteral("Check1_%1").arg(2 * (n - 1)));
        expected.push_back(QStringLiteral("Check1_%1").arg(2 * (n - 1) + 1));
    }
    expected.push_back(QStringLiteral("Delay"));
    expected.push_back(QStringLiteral("RotaryPulse"));
    // The board's firmware has the starting position: its list is in the chain too.
    ASSERT_TRUE(rig.List(QStringLiteral("RotStart"))->isEnabled());
    expected.push_back(QStringLiteral("RotStart"));
    expected.push_back(QStringLiteral("SerNo"));  // and round again
    EXPECT_EQ(FocusOrder(rig.List(QStringLiteral("SerNo")), static_cast<int>(expected.size())), expected);
}

// A screen reader sets a list by selecting an entry of its popup, the popup closed:
// that is a pick, written to the board as a click is. With the popup open the
// selection only follows the keys, as before.
TEST_F(WindowAccess, AnEntrySelectedFromOutsideThePopupIsAPick) {
    ui::DropDownList* enc3 = rig.List(QStringLiteral("Enc3"));
    ASSERT_EQ(enc3->currentIndex(), 0);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(enc3);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 1);
    ASSERT_NE(list->child(0), nullptr);  // the popup's list, built for the asking
    QCoreApplication::processEvents();
    QAbstractItemView* popup = enc3->view();
    popup->selectionModel()->select(popup->model()->index(3, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(enc3->currentIndex(), 3);
    EXPECT_EQ(list->text(QAccessible::Value).toStdString(), "1:4");
    EXPECT_EQ(rig.SettingWrites().size(), 1u);
    EXPECT_EQ(rig.platform.Board(id).EncoderMode(3), 8);  // 1:4

    // The same entry again, or none: nothing is written.
    popup->selectionModel()->select(popup->model()->index(3, 0), QItemSelectionModel::ClearAndSelect);
    popup->selectionModel()->clearSelection();
    EXPECT_EQ(rig.SettingWrites().size(), 1u);

    enc3->showPopup();
    ASSERT_TRUE(popup->isVisible());
    popup->selectionModel()->select(popup->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(enc3->currentIndex(), 3);
    EXPECT_EQ(rig.SettingWrites().size(), 1u);
    enc3->hidePopup();
}

// The windows are frames named by their titles; the line in the encoder panel is a
// separator of no name; a board's value is read as that value, empty when there is none.
TEST_F(WindowAccess, WindowLineAndValuesAreWhatTheyShow) {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(rig.window.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name).toStdString(), "ZAPRIX - Ver 1.10");
    QAccessibleInterface* line = QAccessible::queryAccessibleInterface(rig.Find<QWidget>(QStringLiteral("Line1")));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->role(), QAccessible::Separator);
    EXPECT_TRUE(line->text(QAccessible::Name).isEmpty());

    QAccessibleInterface* manufacturer = QAccessible::queryAccessibleInterface(rig.Label(QStringLiteral("lblManuf")));
    ASSERT_NE(manufacturer, nullptr);
    EXPECT_EQ(manufacturer->text(QAccessible::Name).toStdString(), "ZAPRIX");
    EXPECT_EQ(Caption(rig.Label(QStringLiteral("lblManuf"))).toStdString(), "Manufacturer");
}

// The invert boxes on the window are as grey as the encoder panel, board or not; with
// no board the serial list says so and where to ask why, and the board's values are
// read as empty, not as their captions.
TEST(WindowWithoutBoard, InvertBoxesFollowThePanelAndTheSerialListSaysNoBoard) {
    Rig rig;
    rig.Start();
    for (const char* value : {"lblManuf", "lblProduct", "lblVersion"}) {
        QAccessibleInterface* label = QAccessible::queryAccessibleInterface(rig.Label(QString::fromLatin1(value)));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(QAccessible::Name).toStdString(), "") << value;
    }
    const auto boxes = [&rig](bool enabled) {
        for (int e = 0; e < 32; ++e) {
            EXPECT_EQ(rig.Box(QStringLiteral("Check1_%1").arg(e))->isEnabled(), enabled) << e;
        }
    };
    boxes(false);
    rig.UserClicks(QStringLiteral("Check1_5"));
    EXPECT_FALSE(rig.Box(QStringLiteral("Check1_5"))->isChecked());
    ui::DropDownList* serNo = rig.List(QStringLiteral("SerNo"));
    EXPECT_EQ(serNo->placeholderText().toStdString(), "no board");
    EXPECT_TRUE(serNo->toolTip().contains(QStringLiteral("zaprix doctor")));

    const DeviceId board = rig.AddBoard(u"B1");
    rig.Tick();
    ASSERT_TRUE(rig.window->Link().SettingsLoaded);
    boxes(true);
    EXPECT_TRUE(serNo->placeholderText().isEmpty());
    EXPECT_TRUE(serNo->toolTip().isEmpty());

    rig.platform.Unplug(board);
    rig.Tick();
    ASSERT_FALSE(rig.window->Link().Connected);
    boxes(false);
    EXPECT_EQ(serNo->placeholderText().toStdString(), "no board");
}

}  // namespace
}  // namespace zaprix::test
