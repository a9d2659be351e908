#include "monitor/IndicatorGrid.h"

#include "monitor/Twips.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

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

double ContrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor CaptionColourOn(const QColor& fill, const QColor& designed, const QColor& schemeText) {
    // 4.5 : 1 is what small text needs to be read with ease.
    constexpr double Legible = 4.5;
    if (ContrastRatio(designed, fill) >= Legible) return designed;
    if (schemeText.isValid() && ContrastRatio(schemeText, fill) >= Legible) return schemeText;
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    return ContrastRatio(white, fill) >= ContrastRatio(black, fill) ? white : black;
}

IndicatorGrid::IndicatorGrid(QWidget* frame, RoundedSquare* tile0, QLabel* caption0)
    : frame_(frame), releasedFill_(tile0->FillColor()) {
    tiles_[0] = tile0;
    captions_[0] = caption0;
    static const bool installed = [] {
        QAccessible::installFactory(TileFactory);
        return true;
    }();
    (void)installed;
    // Element 0 shows a released button as designed; a pressed one differs only in
    // its colours.
    releasedCaption_ = caption0->palette();
    pressedCaption_ = releasedCaption_;
    pressedCaption_.setColor(QPalette::WindowText,
                             CaptionColourOn(PressedFill, PressedCaption, releasedCaption_.color(QPalette::ButtonText)));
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
        // A copy of element 0: its font and colours, set only where they differ from
        // what the label has from the frame anyway.
        if (label->font() != captions_[0]->font()) label->setFont(captions_[0]->font());
        label->setAlignment(captions_[0]->alignment());
        label->setTextFormat(Qt::PlainText);
        label->setPalette(releasedCaption_);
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

    // Where each number is drawn: centred at the top of its label.
    for (int k = 0; k < IndicatorCount; ++k) {
        const QLabel* label = Caption(k);
        const QFontMetrics metrics(label->font());
        const int width = metrics.horizontalAdvance(label->text());
        const QRect text(label->x() + (label->width() - width) / 2, label->y(), width, metrics.height());
        captionInsideTile_[static_cast<std::size_t>(k)] = Tile(k)->geometry().contains(text);
    }
}

void IndicatorGrid::Paint(int k, bool pressed) {
    // A changed byte repaints all eight of its buttons, most of them as they were:
    // only a tile whose state changes is touched, and then only its two colours.
    bool& shown = shownPressed_[static_cast<std::size_t>(k)];
    if (shown == pressed) return;
    shown = pressed;
    Tile(k)->SetFillColor(pressed ? PressedFill : releasedFill_);
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.pressed = true;
        QAccessibleStateChangeEvent event(Tile(k), changed);
        QAccessible::updateAccessibility(&event);
    }
    QLabel* caption = Caption(k);
    if (captionInsideTile_[static_cast<std::size_t>(k)]) {
        // The number is drawn wholly over its tile, and a repainted tile repaints
        // what lies in front of it: the caption needs no repaint of its own. One
        // repaint request a button instead of two keeps the frame's dirty region
        // simple, which is where most of a busy tick went.
        caption->setAttribute(Qt::WA_UpdatesDisabled, true);
        caption->setPalette(pressed ? pressedCaption_ : releasedCaption_);
        caption->setAttribute(Qt::WA_UpdatesDisabled, false);
    } else {
        caption->setPalette(pressed ? pressedCaption_ : releasedCaption_);
    }
}

bool IndicatorGrid::ShowsPressed(int k) const { return Tile(k)->FillColor() == PressedFill; }

QPointF IndicatorGrid::TileTwips(int k) const { return TwipRect(Tile(k)).topLeft(); }
QPointF IndicatorGrid::CaptionTwips(int k) const { return TwipRect(Caption(k)).topLeft(); }

}  // namespace zaprix::monitor
