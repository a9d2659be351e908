#pragma once
// The 128 button tiles: tile k (Shape1 element k) with its caption (BtnLbl element k)
// shows button k + 1. The window design holds element 0 of each; the layout makes the
// other 127 tiles as copies and spreads 8 columns by 16 rows over the frame. Each
// caption keeps its designed place, font and colours but is drawn by its tile: the
// design's caption label gives the tiles its look and then goes, so a repaint and a
// screen reader meet one object a button.

#include "monitor/RoundedSquare.h"

#include <QColor>
#include <QLabel>
#include <QPointF>
#include <QWidget>

#include <array>

namespace zaprix::monitor {

inline constexpr int IndicatorCount = 128;
inline constexpr int GridColumns = 8;
inline constexpr int GridRows = 16;

// The colours of a pressed button; a released one shows element 0's design.
inline const QColor PressedFill{255, 0, 0};
inline const QColor PressedCaption{0, 0, 0};
inline const QColor DarkGrey{64, 64, 64};

// The caption colour to draw on `fill`: the designed one wherever it stands out from
// the fill (a light colour scheme), else, where the fill is dark (the button face of a
// dark scheme), the scheme's own text colour for it if that stands out, else white or
// black, whichever stands out more.
[[nodiscard]] QColor CaptionColourOn(const QColor& fill, const QColor& designed, const QColor& schemeText);
// The contrast ratio of two colours, 1 (none) to 21 (black on white).
[[nodiscard]] double ContrastRatio(const QColor& a, const QColor& b);

class IndicatorGrid {
public:
    // frame: ButtonsFrame; tile0 and caption0: element 0 of each array, as designed.
    IndicatorGrid(QWidget* frame, RoundedSquare* tile0, QLabel* caption0);

    // Creates elements 1 to 127 and places all 128. Run once, at start-up.
    void Layout();

    [[nodiscard]] RoundedSquare* Tile(int k) const { return tiles_[static_cast<std::size_t>(k)]; }

    // Shows button k + 1 pressed or released; a tile already showing that is left alone.
    void Paint(int k, bool pressed);
    [[nodiscard]] bool ShowsPressed(int k) const;

    // The twips a layout computed for tile k, in single precision.
    [[nodiscard]] QPointF TileTwips(int k) const;
    // Caption k's designed place, in twips within the frame.
    [[nodiscard]] QRectF CaptionTwips(int k) const { return captionTwips_[static_cast<std::size_t>(k)]; }

private:
    QWidget* frame_;
    std::array<RoundedSquare*, IndicatorCount> tiles_{};
    QLabel* caption0_;
    std::array<QRectF, IndicatorCount> captionTwips_{};
    QColor releasedFill_;
    QColor releasedCaption_;
    QColor pressedCaption_;
    std::array<bool, IndicatorCount> shownPressed_{};
};

}  // namespace zaprix::monitor
