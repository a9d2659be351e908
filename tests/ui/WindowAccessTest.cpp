// The window for a user who scrolls past it, moves through it with Tab, or hears it
// through a screen reader: none of that writes to the board or loses the focus, and
// every control says what it is.

#include "Rig.h"

#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QWheelEvent>

#include <set>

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

// Every control is named for what it sets, not by its caption or its value; a tile
// says which button it shows and whether the board reports it pressed.
TEST_F(WindowAccess, EveryControlHasANameThatSaysWhatItIs) {
    struct Case {
        const char* widget;
        const char* name;
    };
    const Case cases[] = {
        {"SerNo", "Serial number"},
        {"Enc1", "B1 B2 encoder mode"},
        {"Enc9", "B17 B18 encoder mode"},
        {"Enc16", "B31 B32 encoder mode"},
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
        EXPECT_EQ(Name(rig.Find<QWidget>(QString::fromLatin1(c.widget))).toStdString(), c.name) << c.widget;
    }
    // A list still gives its entry as its value.
    QAccessibleInterface* enc1 = QAccessible::queryAccessibleInterface(rig.List(QStringLiteral("Enc1")));
    ASSERT_NE(enc1, nullptr);
    EXPECT_EQ(enc1->text(QAccessible::Value).toStdString(), "off");

    // Whatever takes input has a name of its own.
    std::set<QString> names;
    for (QWidget* widget : rig.window->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QComboBox*>(widget) != nullptr ||
                             qobject_cast<QAbstractButton*>(widget) != nullptr ||
                             qobject_cast<QPlainTextEdit*>(widget) != nullptr;
        if (!control) continue;
        const QString name = Name(widget);
        EXPECT_FALSE(name.isEmpty()) << widget->objectName().toStdString();
        EXPECT_NE(name, QStringLiteral("Check1")) << widget->objectName().toStdString();
        EXPECT_TRUE(names.insert(name).second) << name.toStdString() << " names two controls";
    }

    // Button 37 pressed on the board: its tile's state says so, then no longer.
    QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(rig.Find<QWidget>(QStringLiteral("Shape1_36")));
    ASSERT_NE(tile, nullptr);
    EXPECT_FALSE(tile->state().pressed);
    rig.platform.Board(id).SetPressed(37, true);
    rig.Tick();
    EXPECT_TRUE(tile->state().pressed);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(rig.Find<QWidget>(QStringLiteral("Shape1_35")))->state().pressed);
    rig.platform.Board(id).SetPressed(37, false);
    rig.Tick();
    EXPECT_FALSE(tile->state().pressed);
}

}  // namespace
}  // namespace zaprix::test
