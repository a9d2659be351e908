/*
 * Turns designed twips into pixels with the primary screen's vertical dpi, keeping the unrounded
 * rectangle on the widget for TwipRect.
 */
#include "monitor/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>

#include <cmath>

namespace zaprix::monitor {

double LogicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
}

int TwipsToPixels(double twips) { return static_cast<int>(std::lround(twips * LogicalDpi() / TwipsPerInch)); }

void PlaceInTwips(QWidget* widget, double left, double top, double width, double height) {
    widget->setProperty("twips", QRectF(left, top, width, height));
    // Edges are rounded, not the size, so neighbours designed to touch still touch.
    const int x = TwipsToPixels(left);
    const int y = TwipsToPixels(top);
    // At 96 dpi, left 10 and width 100 give edges at pixels 1 and 7, so the width is 6; rounding
    // 100 by itself would give 7 and overlap a neighbour starting at 110.
    widget->setGeometry(x, y, TwipsToPixels(left + width) - x, TwipsToPixels(top + height) - y);
}

QRectF TwipRect(const QWidget* widget) { return widget->property("twips").toRectF(); }

}  // namespace zaprix::monitor
