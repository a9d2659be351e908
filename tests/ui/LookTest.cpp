// How the window looks and what a repaint touches: the design's default font on
// every platform, tile captions that can be read in a light and a dark colour
// scheme, and a tick that repaints only the tiles whose button moved.

#include "Rig.h"

#include "monitor/IndicatorGrid.h"
#include "monitor/RoundedSquare.h"
#include "monitor/Twips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <map>

namespace zaprix::test {
namespace {

// Paint events received, by widget.
class PaintCounter : public QObject {
public:
    void Watch(QWidget* widget) { widget->installEventFilter(this); }
    int Of(QObject* widget) const {
        const auto it = counts_.find(widget);
        return it == counts_.end() ? 0 : it->second;
    }
    void Clear() { counts_.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++counts_[watched];
        return false;
    }

private:
    std::map<QObject*, int> counts_;
};

class Look : public ::testing::Test {
protected:
    void Start() {
        board = rig.AddBoard(u"S1");
        rig.Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.window.get()));
        Frame();
    }
    // What the next frame paints, painted now.
    void Frame() {
        QCoreApplication::sendPostedEvents();
        QEvent frame(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(rig.window.get(), &frame);
    }
    void Press(std::array<std::uint8_t, 16> bytes) {
        rig.platform.Board(board).SetButtonBytes(bytes);
        rig.Tick();
        Frame();
    }
    monitor::IndicatorGrid& Grid() { return rig.window->Grid(); }

    Rig rig;
    DeviceId board = 0;
};

TEST_F(Look, TheToolkitsDefaultIsTheDesignsAndTheTileNumbersFitTheirTiles) {
    rig.Create();
    const QFont font = QApplication::font();
    EXPECT_EQ(font.family().toStdString(), "MS Sans Serif");
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 8.25);
    rig.Start();
    // Qt's offscreen platform on Windows has no font database: it names no face and its
    // measures are no font's, so there is nothing there to fit.
    if (QFontInfo(Grid().Tile(0)->CaptionFont()).family().isEmpty()) GTEST_SKIP() << "no font database on this platform";
    for (int k = 0; k < monitor::IndicatorCount; ++k) {
        SCOPED_TRACE(k + 1);
        const monitor::RoundedSquare* tile = Grid().Tile(k);
        EXPECT_EQ(tile->CaptionFont(), QApplication::font());
        // A pixel of border each side and one of air between it and the number.
        const int room = tile->width() - 4;
        const QFontMetrics metrics(tile->CaptionFont());
        EXPECT_LE(metrics.horizontalAdvance(tile->CaptionText()), room);
        // The tile draws the whole number: it lies inside the tile, below its top edge.
        const QRect place = tile->CaptionPlace();
        EXPECT_GE(place.top(), 1);
        EXPECT_LE(place.top() + metrics.height(), tile->height());
    }
}

TEST(LookScheme, CaptionsCanBeReadOnTheFillActuallyDrawn) {
    struct Scheme {
        const char* name;
        QColor buttonFace, buttonText;
        QColor releasedCaption;  // invalid: any that can be read
    };
    const Scheme schemes[] = {
        {"light, as designed", QColor(240, 240, 240), QColor(0, 0, 0), monitor::DarkGrey},
        {"dark", QColor(53, 53, 53), QColor(230, 230, 230), QColor(230, 230, 230)},
        {"dark, its text colour too dim", QColor(30, 30, 30), QColor(70, 70, 70), QColor(255, 255, 255)},
    };
    const QPalette original = QApplication::palette();
    for (const Scheme& s : schemes) {
        SCOPED_TRACE(s.name);
        QPalette palette = original;
        palette.setColor(QPalette::Button, s.buttonFace);
        palette.setColor(QPalette::ButtonText, s.buttonText);
        QApplication::setPalette(palette);
        Rig rig;
        const DeviceId board = rig.AddBoard(u"S1");
        rig.Start();
        monitor::IndicatorGrid& grid = rig.window->Grid();
        for (const int k : {0, 127}) {
            EXPECT_EQ(grid.Tile(k)->FillColor(), s.buttonFace);
            EXPECT_EQ(grid.Tile(k)->CaptionColor(), s.releasedCaption);
            EXPECT_GE(monitor::ContrastRatio(grid.Tile(k)->CaptionColor(), s.buttonFace), 4.5);
        }
        std::array<std::uint8_t, 16> all{};
        all.fill(0xFF);
        rig.platform.Board(board).SetButtonBytes(all);
        rig.Tick();
        EXPECT_EQ(grid.Tile(5)->CaptionColor(), monitor::PressedCaption);
        all.fill(0x00);
        rig.platform.Board(board).SetButtonBytes(all);
        rig.Tick();
        EXPECT_EQ(grid.Tile(5)->CaptionColor(), s.releasedCaption);
    }
    QApplication::setPalette(original);
}

TEST_F(Look, ATickRepaintsOnlyTheTilesWhoseButtonMoved) {
    Start();
    Press({});  // the first report paints everything
    PaintCounter paints;
    for (int k = 0; k < monitor::IndicatorCount; ++k) paints.Watch(Grid().Tile(k));
    QWidget* frame = rig.Find<QGroupBox>(QStringLiteral("ButtonsFrame"));
    paints.Watch(frame);

    // Button 2 pressed: its byte changes, and with it the eight tiles of that byte
    // are painted by the poll; only tile 1 (button 2) looks different.
    Press({0x02});
    EXPECT_EQ(paints.Of(Grid().Tile(1)), 1);
    for (const int k : {0, 2, 7, 8, 127}) EXPECT_EQ(paints.Of(Grid().Tile(k)), 0) << k;

    // A tile repaints its own rectangle only: the frame behind it is left alone.
    paints.Clear();
    Grid().Tile(20)->SetFillColor(monitor::PressedFill);
    Frame();
    EXPECT_EQ(paints.Of(Grid().Tile(20)), 1);
    EXPECT_EQ(paints.Of(frame), 0);
}

TEST_F(Look, WhatTheTicksRepaintedIsWhatAWholeRepaintShows) {
    Start();
    // Buttons pressed and released over a few ticks; the screen then shows only what
    // the ticks repainted over the first frame.
    for (const std::uint8_t value : {0xFF, 0x5A, 0x00, 0x81}) {
        std::array<std::uint8_t, 16> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(value ^ i);
        Press(bytes);
    }
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(rig.window->winId()).toImage();
    const QImage whole = rig.window->grab().toImage();
    if (shown.size() != whole.size()) {
        GTEST_SKIP() << "the screen's picture is not in the window's device pixels (a scale factor)";
    }
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), whole.convertToFormat(QImage::Format_RGB32));
}

TEST_F(Look, TheTilesCornersShowTheFrameBehindThem) {
    Start();
    // The frame's pixel just left of tile 0's top-left corner, and the corner itself:
    // outside the rounded outline the tile shows what lies behind it.
    const QImage picture = rig.window->grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    const QWidget* tile = Grid().Tile(0);
    const auto device = [ratio](QPointF logical) { return (logical * ratio).toPoint(); };
    const QPointF corner = tile->mapTo(rig.window.get(), QPointF(0, 0));
    EXPECT_EQ(picture.pixel(device(corner)), picture.pixel(device(corner) - QPoint(1, 0)));
    // Above its caption, inside the outline, the tile shows its fill.
    EXPECT_EQ(picture.pixel(device(corner + QPointF(tile->width() / 2.0, 3))), Grid().Tile(0)->FillColor().rgb());
}

TEST_F(Look, AnEmptyText2IsNotClearedAgainOnEveryTick) {
    Start();
    auto* text2 = rig.Find<QPlainTextEdit>(QStringLiteral("Text2"));
    Press({0x01});
    ASSERT_TRUE(text2->toPlainText().isEmpty());
    QSignalSpy changes(text2->document(), &QTextDocument::contentsChange);
    for (int i = 0; i < 3; ++i) Press({static_cast<std::uint8_t>(i)});
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(Look, AListBuildsItsPopupWhenFirstOpenedAndGivesItTheListsFont) {
    Start();
    const auto lists = rig.window->findChildren<ui::DropDownList*>();
    ASSERT_EQ(lists.size(), 19);
    for (const ui::DropDownList* list : lists) {
        const auto windows = list->findChildren<QWidget*>();
        EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](const QWidget* w) { return w->isWindow(); }))
            << list->objectName().toStdString();
    }
    for (const char* name : {"RotStart", "Enc1"}) {  // a font of its own, and one from its frame
        SCOPED_TRACE(name);
        ui::DropDownList* list = rig.List(QString::fromLatin1(name));
        list->setEnabled(true);
        list->showPopup();
        EXPECT_EQ(list->view()->window()->font(), list->font());
        EXPECT_EQ(list->view()->model()->rowCount(), list->count());
        list->hidePopup();
    }
}

}  // namespace
}  // namespace zaprix::test
