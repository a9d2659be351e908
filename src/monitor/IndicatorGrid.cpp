#include "monitor/IndicatorGrid.h"

#include "monitor/Twips.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace zaprix::monitor {

namespace {

// A tile as a screen reader sees it: "Button k", a box that cannot be ticked here,
// checked (and pressed) while the board reports the button pressed. The fill colour is the
// one record of that, as for the eye.
class TileAccessible : public QAccessibleWidget {
public:
    explicit TileAccessible(RoundedSquare* tile) : QAccessibleWidget(tile, QAccessible::CheckBox) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const bool pressed = static_cast<const RoundedSquare*>(widget())->FillColor() == PressedFill;
        state.checkable = true;
        state.checked = pressed;
        state.pressed = pressed;
        state.readOnly = true;
        state.focusable = false;
        return state;
    }
    // Nothing to do on it: the board's buttons are pressed on the board.
    QStringList actionNames() const override { return {}; }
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
    : frame_(frame), caption0_(caption0), releasedFill_(tile0->FillColor()) {
    tiles_[0] = tile0;
    static const bool installed = [] {
        QAccessible::installFactory(TileFactory);
        return true;
    }();
    (void)installed;
    // Element 0 shows a released button as designed; a pressed one differs only in
    // its colours.
    const QPalette designed = caption0->palette();
    releasedCaption_ = designed.color(QPalette::WindowText);
    pressedCaption_ = CaptionColourOn(PressedFill, PressedCaption, designed.color(QPalette::ButtonText));
}

void IndicatorGrid::Layout() {
    const QRectF frame = TwipRect(frame_);
    const QRectF tile = TwipRect(tiles_[0]);
    const QRectF caption = TwipRect(caption0_);
    const auto tileWidth = static_cast<float>(tile.width());
    const auto tileHeight = static_cast<float>(tile.height());
    const QFont captionFont = caption0_->font();
    const Qt::Alignment captionAlignment = caption0_->alignment();

    // The design's arithmetic is single precision, and so are the places it gives.
    const float horizontalGap = (static_cast<float>(frame.width()) - GridColumns * tileWidth) / (GridColumns + 1);
    const float verticalGap = (static_cast<float>(frame.height()) - GridRows * tileHeight) / 19.0f;
    const float columnPitch = horizontalGap + tileWidth;
    const float rowPitch = verticalGap + tileHeight;

    for (int i = 1; i < IndicatorCount; ++i) {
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
        RoundedSquare* shape = Tile(k);
        PlaceInTwips(shape, left, top, tileWidth, tileHeight);
        shape->setAccessibleName(QStringLiteral("Button %1").arg(k + 1));
        // The caption's pixels as its own label's would be, then seen from the tile.
        const float captionTop = top + tileHeight / 4.0f;
        const QRectF twips(left, captionTop, tileWidth, caption.height());
        captionTwips_[static_cast<std::size_t>(k)] = twips;
        const int x = TwipsToPixels(twips.left());
        const int y = TwipsToPixels(twips.top());
        const QRect place(x, y, TwipsToPixels(twips.right()) - x, TwipsToPixels(twips.bottom()) - y);
        shape->SetCaption(QString::number(k + 1), captionFont, captionAlignment,
                          place.translated(-shape->geometry().topLeft()));
        shape->SetCaptionColor(releasedCaption_);
        shape->show();
    }
    // The design's label has given the tiles its look; a label left behind would be
    // a 129th thing to lay out and a screen reader would read the numbers twice.
    delete caption0_;
    caption0_ = nullptr;
}

void IndicatorGrid::Paint(int k, bool pressed) {
    // A changed byte repaints all eight of its buttons, most of them as they were:
    // only a tile whose state changes is touched, and then only its two colours.
    bool& shown = shownPressed_[static_cast<std::size_t>(k)];
    if (shown == pressed) return;
    shown = pressed;
    Tile(k)->SetColors(pressed ? PressedFill : releasedFill_, pressed ? pressedCaption_ : releasedCaption_);
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(Tile(k), changed);
        QAccessible::updateAccessibility(&event);
    }
}

bool IndicatorGrid::ShowsPressed(int k) const { return Tile(k)->FillColor() == PressedFill; }

QPointF IndicatorGrid::TileTwips(int k) const { return TwipRect(Tile(k)).topLeft(); }

}  // namespace zaprix::monitor
