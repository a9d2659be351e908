#include "monitor/IndicatorGrid.h"

#include "monitor/Twips.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace zaprix::monitor {

namespace {

// A tile as a screen reader sees it: "Button k", pressed while the board reports the
// button pressed. The fill colour is the one record of that, as for the eye.
class TileAccessible : public QAccessibleWidget {
public:
    explicit TileAccessible(RoundedSquare* tile) : QAccessibleWidget(tile, QAccessible::Indicator) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = static_cast<const RoundedSquare*>(widget())->FillColor() == PressedFill;
        state.readOnly = true;
        return state;
    }
};

QAccessibleInterface* TileFactory(const QString& className, QObject* object) {
    (void)className;
    if (auto* tile = dynamic_cast<RoundedSquare*>(object)) return new TileAccessible(tile);
    return nullptr;
}

}  // namespace

IndicatorGrid::IndicatorGrid(QWidget* frame, RoundedSquare* tile0, QLabel* caption0)
    : frame_(frame), releasedFill_(tile0->FillColor()) {
    tiles_[0] = tile0;
    captions_[0] = caption0;
    static const bool installed = [] {
        QAccessible::installFactory(TileFactory);
        return true;
    }();
    (void)installed;
}

void IndicatorGrid::Layout() {
    const QRectF frame = TwipRect(frame_);
    const QRectF tile = TwipRect(tiles_[0]);
    const QRectF caption = TwipRect(captions_[0]);
    const auto tileWidth = static_cast<float>(tile.width());
    const auto tileHeight = static_cast<float>(tile.height());

    // The design's arithmetic is single precision, and so are the places it gives.
    const float horizontalGap = (static_cast<float>(frame.width()) - GridColumns * tileWidth) / (GridColumns + 1);
    const float verticalGap = (static_cast<float>(frame.height()) - GridRows * tileHeight) / 19.0f;
    const float columnPitch = horizontalGap + tileWidth;
    const float rowPitch = verticalGap + tileHeight;

    for (int i = 1; i < IndicatorCount; ++i) {
        auto* label = new QLabel(frame_);
        label->setObjectName(QStringLiteral("BtnLbl_%1").arg(i));
        label->setFont(captions_[0]->font());
        label->setAlignment(captions_[0]->alignment());
        label->setTextFormat(Qt::PlainText);
        label->setPalette(captions_[0]->palette());
        label->hide();
        captions_[static_cast<std::size_t>(i)] = label;

        auto* shape = new RoundedSquare(frame_);
        shape->setObjectName(QStringLiteral("Shape1_%1").arg(i));
        shape->SetFillColor(tiles_[0]->FillColor());
        shape->SetBorderColor(tiles_[0]->BorderColor());
        shape->hide();
        tiles_[static_cast<std::size_t>(i)] = shape;
    }

    for (int k = 0; k < IndicatorCount; ++k) {
        const int column = k % GridColumns;
        const int row = k / GridColumns;
        const float left = horizontalGap + static_cast<float>(column) * columnPitch;
        const float top = 2.5f * verticalGap + static_cast<float>(row) * rowPitch;
        PlaceInTwips(Tile(k), left, top, tileWidth, tileHeight);
        Tile(k)->setAccessibleName(QStringLiteral("Button %1").arg(k + 1));
        Tile(k)->show();
        const float captionTop = top + tileHeight / 4.0f;
        PlaceInTwips(Caption(k), left, captionTop, tileWidth, caption.height());
        Caption(k)->setText(QString::number(k + 1));
        Caption(k)->show();
    }
    // Captions are drawn in front of their tiles.
    for (QLabel* label : captions_) label->raise();
}

void IndicatorGrid::Paint(int k, bool pressed) {
    const bool was = ShowsPressed(k);
    Tile(k)->SetFillColor(pressed ? PressedFill : releasedFill_);
    if (was != pressed && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.pressed = true;
        QAccessibleStateChangeEvent event(Tile(k), changed);
        QAccessible::updateAccessibility(&event);
    }
    QPalette palette = Caption(k)->palette();
    palette.setColor(QPalette::WindowText, pressed ? PressedCaption : DarkGrey);
    Caption(k)->setPalette(palette);
}

bool IndicatorGrid::ShowsPressed(int k) const { return Tile(k)->FillColor() == PressedFill; }

QPointF IndicatorGrid::TileTwips(int k) const { return TwipRect(Tile(k)).topLeft(); }
QPointF IndicatorGrid::CaptionTwips(int k) const { return TwipRect(Caption(k)).topLeft(); }

}  // namespace zaprix::monitor
