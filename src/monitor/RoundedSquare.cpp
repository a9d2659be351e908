#include "monitor/RoundedSquare.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>

#include <algorithm>

namespace zaprix::monitor {

RoundedSquare::RoundedSquare(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted here, so nothing behind needs repainting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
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

void RoundedSquare::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::ParentChange) {
        backgroundTaken_ = false;
    }
    QWidget::changeEvent(event);
}

void RoundedSquare::moveEvent(QMoveEvent* event) {
    backgroundTaken_ = false;
    QWidget::moveEvent(event);
}

void RoundedSquare::resizeEvent(QResizeEvent* event) {
    backgroundTaken_ = false;
    QWidget::resizeEvent(event);
}

void RoundedSquare::TakeBackground() {
    backgroundTaken_ = true;
    background_ = QImage();
    plainBackground_ = QColor();
    QWidget* frame = parentWidget();
    if (frame == nullptr || width() <= 0 || height() <= 0) return;
    const qreal ratio = devicePixelRatioF();
    // The frame alone, with its own background and without its children, drawn once
    // for all the tiles in it (again when its size, palette or style changed).
    struct FramePicture {
        const QWidget* frame = nullptr;
        QSize size;
        qreal ratio = 0;
        qint64 palette = 0;
        const QStyle* style = nullptr;
        QImage image;
    };
    static FramePicture shared;
    if (shared.frame != frame || shared.size != frame->size() || shared.ratio != ratio ||
        shared.palette != frame->palette().cacheKey() || shared.style != frame->style()) {
        shared = FramePicture{frame, frame->size(), ratio, frame->palette().cacheKey(), frame->style(),
                              QImage(frame->size() * ratio, QImage::Format_ARGB32_Premultiplied)};
        shared.image.setDevicePixelRatio(ratio);
        shared.image.fill(Qt::transparent);
        frame->render(&shared.image, QPoint(), QRegion(frame->rect()), QWidget::DrawWindowBackground);
    }
    const QRect source(geometry().topLeft() * ratio, size() * ratio);
    QImage picture = shared.image.copy(source);
    picture.setDevicePixelRatio(ratio);
    const QRgb first = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        if (!std::all_of(line, line + picture.width(), [first](QRgb pixel) { return pixel == first; })) {
            background_ = picture;
            return;
        }
    }
    plainBackground_ = QColor::fromRgba(first);
}

void RoundedSquare::paintEvent(QPaintEvent*) {
    if (!backgroundTaken_) TakeBackground();
    QPainter painter(this);
    if (!background_.isNull()) {
        painter.drawImage(QPoint(0, 0), background_);
    } else if (plainBackground_.isValid()) {
        painter.fillRect(rect(), plainBackground_);
    }

    // The shape itself is the same for every tile of a size and colours: drawn once,
    // then copied.
    const qreal ratio = devicePixelRatioF();
    const QString key = QStringLiteral("zaprix-tile-%1x%2@%3-%4-%5")
                            .arg(width())
                            .arg(height())
                            .arg(ratio)
                            .arg(fill_.rgba(), 0, 16)
                            .arg(border_.rgba(), 0, 16);
    QPixmap shape;
    if (!QPixmapCache::find(key, &shape)) {
        shape = QPixmap(size() * ratio);
        shape.setDevicePixelRatio(ratio);
        shape.fill(Qt::transparent);
        QPainter shapePainter(&shape);
        shapePainter.setRenderHint(QPainter::Antialiasing);
        shapePainter.setPen(QPen(border_, 1));
        shapePainter.setBrush(fill_);
        // A square of the smaller side, centred, as a rounded-square shape draws.
        const int side = std::min(width(), height()) - 1;
        const QRectF square((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        const double radius = side / 4.0;
        shapePainter.drawRoundedRect(square, radius, radius);
        shapePainter.end();
        QPixmapCache::insert(key, shape);
    }
    painter.drawPixmap(QPoint(0, 0), shape);
}

}  // namespace zaprix::monitor
