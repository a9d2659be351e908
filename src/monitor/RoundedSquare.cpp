#include "monitor/RoundedSquare.h"

#include <QPainter>

#include <algorithm>

namespace zaprix::monitor {

RoundedSquare::RoundedSquare(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void RoundedSquare::SetFillColor(const QColor& color) {
    if (fill_ == color) return;
    fill_ = color;
    update();
}

void RoundedSquare::SetBorderColor(const QColor& color) {
    if (border_ == color) return;
    border_ = color;
    update();
}

void RoundedSquare::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border_, 1));
    painter.setBrush(fill_);
    // A square of the smaller side, centred, as a rounded-square shape draws.
    const int side = std::min(width(), height()) - 1;
    const QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const double radius = side / 4.0;
    painter.drawRoundedRect(square, radius, radius);
}

}  // namespace zaprix::monitor
