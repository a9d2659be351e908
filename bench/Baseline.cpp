// The baseline of the whole-process benchmark: the window's controls as bare Qt
// widgets of the same kinds and number, at the same places, and with a board a 50 ms
// timer that repaints the tiles of the buttons that moved, the way a plain Qt program
// would do it; with none, no timer at all. No board, no protocol, none of the
// project's code: what the toolkit costs.

#include "FirstPaint.h"
#include "Pattern.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <array>
#include <cmath>

namespace {

// A twip is 1/1440 inch, so at 96 dpi 15 twips make one pixel and 120 give 8. The vertical dpi
// serves both axes, and 96 stands in when there is no primary screen.
int Px(double twips) {
    const double dpi = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchY() : 96;
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

// Rounds both edges and subtracts, rather than rounding the size, so a right or bottom edge lands
// where a neighbour starting there would. At 120 dpi the tile in column 3 runs from pixel 134 to
// 166, 32 wide, though 375 twips alone round to 31. Coordinates are relative to the widget's
// parent.
template <class W>
W* Put(W* widget, double left, double top, double width, double height) {
    widget->setGeometry(Px(left), Px(top), Px(left + width) - Px(left), Px(top + height) - Px(top));
    return widget;
}

// Without Q_OBJECT its meta-object is QWidget's, so the widget listing by class counts tiles as
// QWidget.
class Tile : public QWidget {
public:
    explicit Tile(QWidget* parent) : QWidget(parent) {}
    void SetColor(const QColor& color) {
        color_ = color;
        // Only schedules the repaint; the painting happens later from the event loop.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(64, 64, 64));
        painter.setBrush(color_);
        // The half-pixel inset centres the one-pixel outline on whole pixels: a 25-pixel tile gets
        // side 24, from 0.5 to 24.5, and corner radius 6.
        const int side = std::min(width(), height()) - 1;
        painter.drawRoundedRect(QRectF(0.5, 0.5, side, side), side / 4.0, side / 4.0);
    }

private:
    QColor color_ = QApplication::palette().color(QPalette::Button);
};

}  // namespace

int main(int argc, char** argv) {
    // Must come before any widget or palette use. It also removes Qt's own arguments from argc and
    // argv, which ParseOptions would otherwise reject with exit code 2.
    QApplication application(argc, argv);
    const zaprix::bench::Options options = zaprix::bench::ParseOptions(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    window.setFixedSize(Px(9960), Px(8610));

    auto* frame1 = Put(new QGroupBox(QStringLiteral("Device details "), &window), 120, 0, 5535, 1935);
    const char* frame1Labels[] = {"Serial Number", "Manufacturer", "", "Product", "", "Version", ""};
    for (int i = 0; i < 7; ++i) {
        Put(new QLabel(QString::fromLatin1(frame1Labels[i]), frame1), i % 2 == 0 ? 240 : 1680, 360 + 360 * (i / 2),
            1500, 300);
    }
    auto* serNo = Put(new QComboBox(frame1), 1680, 300, 1560, 360);

    auto* frame3 = Put(new QGroupBox(QStringLiteral("Rotary encoders "), &window), 120, 2040, 5535, 5175);
    Put(new QLabel(QStringLiteral("Invert"), frame3), 1800, 360, 975, 255);
    Put(new QLabel(QStringLiteral("Invert"), frame3), 4440, 360, 975, 255);
    std::array<QComboBox*, 16> encoders{};
    // Two columns of eight: n = 9 lands at left 3000, top 1080, with the label "B19 B20".
    for (int n = 0; n < 16; ++n) {
        encoders[static_cast<std::size_t>(n)] = Put(new QComboBox(frame3), n < 8 ? 240 : 3000, 600 + 480 * (n % 8), 900, 360);
        Put(new QLabel(QStringLiteral("B%1 B%2").arg(2 * n + 1).arg(2 * n + 2), frame3), n < 8 ? 1260 : 4020,
            720 + 480 * (n % 8), 1095, 375);
    }
    Put(new QCheckBox(QStringLiteral("Check1"), frame3), 2040, 720, 255, 255);
    auto* line = Put(new QFrame(frame3), 120, 4440, 4200, 15);
    line->setFrameShape(QFrame::HLine);
    auto* delay = Put(new QComboBox(frame3), 240, 4560, 1020, 360);
    Put(new QLabel(QStringLiteral("Pulse width"), frame3), 1440, 4620, 1335, 375);

    auto* buttons = Put(new QGroupBox(QStringLiteral("Windows buttons"), &window), 5760, 120, 4095, 8415);
    std::array<Tile*, 128> tiles{};
    std::array<QLabel*, 128> captions{};
    for (int k = 0; k < 128; ++k) {
        const double left = 121.67 + (k % 8) * 496.67;
        const double top = 317.76 + (k / 8) * 502.11;
        tiles[static_cast<std::size_t>(k)] = Put(new Tile(buttons), left, top, 375, 375);
        // Created after its tile, the caption stacks above it and stays visible where they
        // overlap.
        auto* caption = Put(new QLabel(QString::number(k + 1), buttons), left, top + 93.75, 375, 360);
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        captions[static_cast<std::size_t>(k)] = caption;
    }

    // Starts at 1 because box 0 is the one inside frame3: its 2040, 720 plus the frame's 120, 2040
    // is this formula's 2160, 2760 for e = 0. These boxes belong to the window, and being created
    // after frame3 they stack above it.
    for (int e = 1; e < 32; ++e) {
        const int pair = e / 2;
        Put(new QCheckBox(QStringLiteral("Check1"), &window), 2160 + 240 * (e % 2) + 2760 * (pair / 8),
            2760 + 480 * (pair % 8), 255, 255);
    }
    Put(new QCheckBox(QStringLiteral("Rotary switch produces button pulses"), &window), 360, 7320, 3975, 375);
    auto* rotStart = Put(new QComboBox(&window), 360, 7800, 1020, 360);
    Put(new QLabel(QStringLiteral("Rotary switches starting position"), &window), 1560, 7845, 3135, 375);
    // From here on the controls start below the window's fixed height of 8610 twips; they are
    // clipped from view but still count among the widgets alive.
    Put(new QPushButton(QStringLiteral("Self Diagnostic"), &window), 360, 8760, 1575, 375);
    Put(new QLabel(&window), 2160, 8760, 2415, 315);
    Put(new QPlainTextEdit(QStringLiteral("Text1"), &window), 120, 9360, 4575, 2295);
    Put(new QPlainTextEdit(QStringLiteral("Text2"), &window), 4800, 9480, 3855, 1455);

    if (options.board) {  // the lists as a connected board fills them
        serNo->addItem(QStringLiteral("ZX-20417"));
        for (QComboBox* list : encoders) {
            for (const char* mode : {"off", "1:1", "1:2", "1:4"}) list->addItem(QString::fromLatin1(mode));
        }
        for (int k = 0; k < 25; ++k) delay->addItem(QStringLiteral("%1 ms").arg(8 * (k + 1)));
        rotStart->addItem(QStringLiteral("Auto"));
        for (int c = 2; c <= 33; ++c) rotStart->addItem(QString::number(c));
    }

    // Installed before show(), so the first paint cannot slip past the filter. Its closing of the
    // window is what ends exec().
    zaprix::bench::FirstPaintWatch watch(&window, options.seconds);
    int step = 0;
    QTimer pattern;
    QObject::connect(&pattern, &QTimer::timeout, [&] { ++step; });
    // All false matches the tiles' initial released colour, so the first poll touches only pressed
    // buttons: at step 0, buttons 1 to 6 and the sixteen multiples of 8.
    std::array<bool, 128> shown{};
    const QColor released = QApplication::palette().color(QPalette::Button);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!options.board) return;
        for (int k = 0; k < 128; ++k) {
            const bool pressed = zaprix::bench::PatternPressed(k + 1, step);
            // Polls come faster than the 80 ms steps, so many find nothing new and request no
            // repaint. From step 0 to 1 just button 1 is released and button 7 pressed.
            if (shown[static_cast<std::size_t>(k)] == pressed) continue;
            shown[static_cast<std::size_t>(k)] = pressed;
            tiles[static_cast<std::size_t>(k)]->SetColor(pressed ? QColor(255, 0, 0) : released);
            QPalette palette = captions[static_cast<std::size_t>(k)]->palette();
            palette.setColor(QPalette::WindowText, pressed ? QColor(0, 0, 0) : QColor(64, 64, 64));
            captions[static_cast<std::size_t>(k)]->setPalette(palette);
        }
    });
    // With no board the bare window has nothing to do, and no timer: the floor.
    if (options.board) {
        pattern.start(zaprix::bench::PatternStepMs);
        poll.start(50);
    }

    window.show();
    return QApplication::exec();
}
