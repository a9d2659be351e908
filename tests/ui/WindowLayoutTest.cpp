// The window as designed, before start-up touches it.

#include "Rig.h"

#include "monitor/Twips.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTimer>

namespace zaprix::test {
namespace {

// Checks a newly built window against the values it was designed with. The Controls table has one
// row per checked control; the first test finds each by object name and compares class, container,
// place, caption, font and enabled state. The other tests cover what a row cannot express: the
// window's own size and flags, stacking order, the timer and text formats. Positions are in twips,
// relative to the container, and become pixels through TwipsToPixels. Each test gets its own Rig,
// created in SetUp, so showing the window in one test does not affect another.
struct Designed {
    const char* name;
    const char* kind;    // the Qt class it must be
    const char* parent;  // its container
    double left, top, width, height;
    // An empty string is still checked: the TestResult row requires a label with no text.
    const char* caption;  // nullptr: not checked
    bool designFont;
    // The control's own setting, not the effective one: Label3 is true here although its container
    // Frame1 is false.
    bool enabled;
};

// Captions are compared exactly, so the trailing space in "Device details " counts.
const Designed Controls[] = {
    {"Frame1", "QGroupBox", "frmMain", 120, 0, 5535, 1935, "Device details ", true, false},
    {"Frame3", "QGroupBox", "frmMain", 120, 2040, 5535, 5175, "Rotary encoders ", true, false},
    {"ButtonsFrame", "QGroupBox", "frmMain", 5760, 120, 4095, 8415, "Windows buttons", true, true},
    {"RotaryPulse", "QCheckBox", "frmMain", 360, 7320, 3975, 375, "Rotary switch produces button pulses", true,
     true},
    {"RotStart", "QComboBox", "frmMain", 360, 7800, 1020, 360, nullptr, true, false},
    {"Label22", "QLabel", "frmMain", 1560, 7845, 3135, 375, "Rotary switches starting position", true, false},
    {"Selftest", "QPushButton", "frmMain", 360, 8760, 1575, 375, "Self Diagnostic", true, false},
    {"TestResult", "QLabel", "frmMain", 2160, 8760, 2415, 315, "", true, false},
    {"Text1", "QPlainTextEdit", "frmMain", 120, 9360, 4575, 2295, "Text1", true, true},
    {"Text2", "QPlainTextEdit", "frmMain", 4800, 9480, 3855, 1455, "Text2", true, true},
    {"Label3", "QLabel", "Frame1", 240, 360, 1815, 285, "Serial Number", true, true},
    {"SerNo", "QComboBox", "Frame1", 1680, 300, 1560, 360, nullptr, true, false},
    {"Label4", "QLabel", "Frame1", 240, 720, 1215, 285, "Manufacturer", true, true},
    {"lblManuf", "QLabel", "Frame1", 1680, 720, 3300, 330, "", true, true},
    {"Label5", "QLabel", "Frame1", 240, 1080, 1215, 285, "Product", true, true},
    {"lblProduct", "QLabel", "Frame1", 1680, 1080, 3300, 330, "", true, true},
    {"Label2", "QLabel", "Frame1", 240, 1440, 1455, 285, "Version", true, true},
    {"lblVersion", "QLabel", "Frame1", 1680, 1440, 3300, 330, "", true, true},
    {"Invert", "QLabel", "Frame3", 1800, 360, 975, 255, "Invert", false, true},
    {"Label23", "QLabel", "Frame3", 4440, 360, 975, 255, "Invert", false, true},
    {"Check1_0", "QCheckBox", "Frame3", 2040, 720, 255, 255, "Check1", false, true},
    {"Delay", "QComboBox", "Frame3", 240, 4560, 1020, 360, nullptr, true, false},
    {"Label1", "QLabel", "Frame3", 1440, 4620, 1335, 375, "Pulse width", true, false},
    {"Label6", "QLabel", "Frame3", 1260, 720, 615, 495, "B1 B2", true, false},
    {"Label7", "QLabel", "Frame3", 1260, 1140, 1095, 375, "B3 B4", true, false},
    {"Label13", "QLabel", "Frame3", 1260, 4020, 1095, 375, "B15 B16", true, false},
    {"Label14", "QLabel", "Frame3", 4020, 660, 1005, 375, "B17 B18", true, false},
    {"Label21", "QLabel", "Frame3", 4020, 4020, 1005, 375, "B31 B32", true, false},
    {"Enc1", "QComboBox", "Frame3", 240, 600, 900, 360, nullptr, true, false},
    {"Enc8", "QComboBox", "Frame3", 240, 3960, 900, 360, nullptr, true, false},
    {"Enc9", "QComboBox", "Frame3", 3000, 600, 900, 360, nullptr, true, false},
    {"Enc16", "QComboBox", "Frame3", 3000, 3960, 900, 360, nullptr, true, false},
    {"Shape1_0", "QWidget", "ButtonsFrame", 240, 360, 375, 375, nullptr, false, true},
    {"BtnLbl_0", "QLabel", "ButtonsFrame", 240, 840, 375, 360, "1", false, true},
};

// QWidget has no common getter for its text, so the class decides which one is asked; check boxes
// and push buttons both go through QAbstractButton. Any other class, such as a combo box, yields
// an empty string, which is why those rows carry nullptr as caption.
QString CaptionOf(const QWidget* widget) {
    if (const auto* box = qobject_cast<const QGroupBox*>(widget)) return box->title();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget)) return text->toPlainText();
    return {};
}

// isEnabled() is also false for a child of a disabled container. Qt sets WA_ForceDisabled only
// where the widget itself was disabled, so Label3 inside the disabled Frame1 still counts as
// enabled.
bool OwnEnabled(const QWidget* widget) { return !widget->testAttribute(Qt::WA_ForceDisabled); }

class WindowLayout : public ::testing::Test {
protected:
    void SetUp() override { rig.Create(); }
    Rig rig;
};

TEST_F(WindowLayout, EveryControlAsDesigned) {
    for (const Designed& d : Controls) {
        SCOPED_TRACE(d.name);
        const auto* widget = rig.Find<QWidget>(QString::fromLatin1(d.name));
        // An assertion, since the lines below dereference the pointer; it ends the whole test,
        // leaving later rows unchecked.
        ASSERT_NE(widget, nullptr);
        // inherits() also accepts subclasses, so a control may be a class derived from the Qt one
        // named.
        EXPECT_TRUE(widget->inherits(d.kind));
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), d.parent);
        EXPECT_EQ(monitor::TwipRect(widget), QRectF(d.left, d.top, d.width, d.height));
        // Only the corner is compared in pixels; width and height are checked in twips alone. At
        // 96 dpi a pixel is 15 twips, so Frame3 at 120, 2040 lands on 8, 136.
        EXPECT_EQ(widget->geometry().topLeft(),
                  QPoint(monitor::TwipsToPixels(d.left), monitor::TwipsToPixels(d.top)));
        if (d.caption != nullptr) {
            EXPECT_EQ(CaptionOf(widget).toStdString(), d.caption);
        }
        if (d.designFont) {
            EXPECT_EQ(widget->font().family().toStdString(), "MS Sans Serif");
            EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), 9.75);
            EXPECT_FALSE(widget->font().bold() || widget->font().italic() || widget->font().underline() ||
                         widget->font().strikeOut());
        } else if (std::string(d.kind) != "QWidget") {  // a shape shows no text
            // Qt hands a container's font down to its children. Invert sits in Frame3, which has
            // the design font, so this fails if that font reaches the label.
            EXPECT_EQ(widget->font(), QApplication::font());
        }
        EXPECT_EQ(OwnEnabled(widget), d.enabled);
    }
}

TEST_F(WindowLayout, FixedCentredWindowOfTheDesignedClientArea) {
    ui::frmMain& w = *rig.window;
    EXPECT_EQ(w.windowTitle().toStdString(), "ZAPRIX - Ver 1.10");
    EXPECT_EQ(w.size(), QSize(monitor::TwipsToPixels(9960), monitor::TwipsToPixels(8610)));
    // Equal limits leave the user no way to resize the window.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
    // The literal pixel figures hold only at 96 dpi: 9960 / 15 = 664 and 8610 / 15 = 574.
    if (monitor::LogicalDpi() == 96.0) {
        EXPECT_EQ(w.size(), QSize(664, 574));
    }

    const QList<QSize> sizes = w.windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));

    rig.window->ShowWindow();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The distance is the horizontal and vertical offsets added together. QRect::center() works in
    // whole pixels, so an exact match cannot be demanded on either axis.
    EXPECT_LE((w.geometry().center() - screen.center()).manhattanLength(), 2);
}

TEST_F(WindowLayout, ControlsBelowTheClientAreaExistButCannotBeSeen) {
    for (const char* name : {"Selftest", "TestResult", "Text1", "Text2"}) {
        // y() is relative to the parent, which for these four is the window, so it compares
        // directly with the window's height. At 96 dpi Selftest starts at 8760 / 15 = 584, below
        // the 574 pixels of client area.
        EXPECT_GE(rig.Find<QWidget>(QString::fromLatin1(name))->y(), rig.window->height()) << name;
    }
}

TEST_F(WindowLayout, InvertBoxesInPairsAndInFrontOfTheFrame) {
    struct BoxPlace {
        int element;
        double left, top;
    };
    // Window coordinates, from the table of pairs; element 0 is in Frame3 coordinates.
    const BoxPlace places[] = {{1, 2400, 2760},  {2, 2160, 3240},  {9, 2400, 4680},  {14, 2160, 6120},
                               {15, 2400, 6120}, {16, 4920, 2760}, {17, 5160, 2760}, {30, 4920, 6120},
                               {31, 5160, 6120}};
    // Elements 2n and 2n+1 form a pair, the even one on the left; rows are 480 twips apart, with
    // eight to a column. Element 9 is the right box of pair 4: left 2400, top 2760 + 4 * 480 =
    // 4680. Element 0, at 2040, 720 in Frame3, fits the same grid once the frame's origin 120,
    // 2040 is added: 2160, 2760.
    for (const BoxPlace& p : places) {
        SCOPED_TRACE(p.element);
        const auto* box = rig.Box(QStringLiteral("Check1_%1").arg(p.element));
        EXPECT_EQ(box->parentWidget(), rig.window.get());
        EXPECT_EQ(monitor::TwipRect(box), QRectF(p.left, p.top, 255, 255));
    }
    // Qt stacks sibling widgets in the order of this list, later ones in front.
    const QObjectList& children = rig.window->children();
    const auto frame3 = children.indexOf(rig.Find<QWidget>(QStringLiteral("Frame3")));
    for (int e = 1; e < 32; ++e) {
        // indexOf gives -1 for a box that is not a direct child of the window, so this also fails
        // if one of elements 1 to 31 is moved into the frame.
        EXPECT_GT(children.indexOf(rig.Box(QStringLiteral("Check1_%1").arg(e))), frame3) << e;
    }
    // With the frame disabled, the boxes in front of it are out of reach as element 0
    // inside it is (they follow the frame: see WindowAccess).
    for (const int e : {0, 1, 31}) EXPECT_FALSE(rig.Box(QStringLiteral("Check1_%1").arg(e))->isEnabled()) << e;
    // The counterpart: this box is also a direct child of the window but stays usable while Frame3
    // is disabled.
    EXPECT_TRUE(rig.Box(QStringLiteral("RotaryPulse"))->isEnabled());
}

TEST_F(WindowLayout, TimerAsDesignedAndDeviceLabelsPlainText) {
    const auto* timer = rig.window->findChild<QTimer*>(QStringLiteral("Timer"));
    ASSERT_NE(timer, nullptr);
    // The interval is set by design, but the timer must not run yet at this stage.
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(timer->interval(), 50);
    for (const char* name : {"lblManuf", "lblProduct", "lblVersion", "TestResult"}) {
        // A QLabel left at its default format renders text that looks like markup as rich text;
        // plain text shows the characters as they are.
        EXPECT_EQ(rig.Label(QString::fromLatin1(name))->textFormat(), Qt::PlainText) << name;
    }
    const auto* line = rig.Find<QFrame>(QStringLiteral("Line1"));
    EXPECT_EQ(line->frameShape(), QFrame::HLine);
    // The designed height of a horizontal line is 0 twips; its height in pixels is not checked
    // here.
    EXPECT_EQ(monitor::TwipRect(line), QRectF(120, 4440, 4200, 0));
}

}  // namespace
}  // namespace zaprix::test
