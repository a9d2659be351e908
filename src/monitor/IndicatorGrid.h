#pragma once
// The 128 button tiles: tile k (Shape1 element k) with its caption (BtnLbl element k)
// shows button k + 1. The window design holds element 0 of each; the layout makes the
// other 127 as copies and spreads 8 columns by 16 rows over the frame.

#include "monitor/RoundedSquare.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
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
    [[nodiscard]] QLabel* Caption(int k) const { return captions_[static_cast<std::size_t>(k)]; }

    // Shows button k + 1 pressed or released; a tile already showing that is left alone.
    void Paint(int k, bool pressed);
    [[nodiscard]] bool ShowsPressed(int k) const;

    // The twips a layout computed for tile k, in single precision.
    [[nodiscard]] QPointF TileTwips(int k) const;
    [[nodiscard]] QPointF CaptionTwips(int k) const;

private:
    QWidget* frame_;
    std::array<RoundedSquare*, IndicatorCount> tiles_{};
    std::array<QLabel*, IndicatorCount> captions_{};
    QColor releasedFill_;
    // The two looks of a caption, made once and shared by all 128.
    QPalette releasedCaption_;
    QPalette pressedCaption_;
    std::array<bool, IndicatorCount> shownPressed_{};
    // Whether caption k's number lies wholly over tile k, found by the layout.
    std::array<bool, IndicatorCount> captionInsideTile_{};
};

}  // namespace zaprix::monitor
