#pragma once
// The window is designed in twips (1/1440 inch). Each control keeps its designed
// place and size, in twips, in the property "twips"; its pixel geometry follows from
// the screen's logical dots per inch (15 twips a pixel at 96 dpi).

#include <QRectF>
#include <QWidget>

namespace zaprix::monitor {

inline constexpr double TwipsPerInch = 1440.0;

[[nodiscard]] double LogicalDpi();
[[nodiscard]] int TwipsToPixels(double twips);

// Places `widget` at the given twips within its parent and remembers them.
void PlaceInTwips(QWidget* widget, double left, double top, double width, double height);
// The designed twips of a control placed with PlaceInTwips.
[[nodiscard]] QRectF TwipRect(const QWidget* widget);

}  // namespace zaprix::monitor
