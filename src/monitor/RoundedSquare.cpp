#include "monitor/RoundedSquare.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace zaprix::monitor {

RoundedSquare::RoundedSquare(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted here, so nothing behind needs repainting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RoundedSquare::SetFillColor(const QColor& color) { SetColors(color, captionColor_); }

void RoundedSquare::SetCaptionColor(const QColor& color) { SetColors(fill_, color); }

void RoundedSquare::SetColors(const QColor& fill, const QColor& caption) {
    if (fill_ == fill && captionColor_ == caption) return;
    fill_ = fill;
    captionColor_ = caption;
    update();
}

void RoundedSquare::SetBorderColor(const QColor& color) {
    if (border_ == color) return;
    border_ = color;
    ForgetLooks();
    update();
}

void RoundedSquare::SetCaption(const QString& text, const QFont& font, Qt::Alignment alignment, const QRect& place) {
    caption_ = text;
    captionFont_ = font;
    captionAlignment_ = alignment;
    captionPlace_ = place;
    ForgetLooks();
    update();
}

void RoundedSquare::ForgetLooks() {
    for (Look& look : looks_) look = Look{};
}

void RoundedSquare::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::ParentChange || event->type() == QEvent::EnabledChange) {
        backgroundTaken_ = false;
        ForgetLooks();
    }
    QWidget::changeEvent(event);
}

void RoundedSquare::moveEvent(QMoveEvent* event) {
    backgroundTaken_ = false;
    ForgetLooks();
    QWidget::moveEvent(event);
}

void RoundedSquare::resizeEvent(QResizeEvent* event) {
    backgroundTaken_ = false;
    ForgetLooks();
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
        // The tiles of a frame take their part in the same repaint; the picture is
        // not kept for the rest of the run.
        QTimer::singleShot(0, [] { shared = FramePicture{}; });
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

namespace {

// The look of a tile of one size and colours over one plain background (or over none,
// transparent): the same for every tile that shares them, so drawn once and copied.
// A handful of entries at most: two colours of fill, a size or two.
struct ShapeKey {
    QSize size;
    qreal ratio = 1;
    QRgb fill = 0, border = 0, background = 0;
    bool operator==(const ShapeKey&) const = default;
};

std::vector<std::pair<ShapeKey, QPixmap>>& Shapes() {
    static std::vector<std::pair<ShapeKey, QPixmap>> shapes;
    // Pixmaps belong to the application: they go with it, not after it.
    static const bool released = [] {
        qAddPostRoutine([] { std::vector<std::pair<ShapeKey, QPixmap>>().swap(Shapes()); });
        return true;
    }();
    (void)released;
    return shapes;
}

const QPixmap& ShapeFor(const ShapeKey& key) {
    auto& shapes = Shapes();
    for (const auto& [known, pixmap] : shapes) {
        if (known == key) return pixmap;
    }
    if (shapes.size() >= 16) shapes.clear();
    QPixmap shape(key.size * key.ratio);
    shape.setDevicePixelRatio(key.ratio);
    shape.fill(QColor::fromRgba(key.background));
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(key.border), 1));
    painter.setBrush(QColor::fromRgba(key.fill));
    // A square of the smaller side, centred, as a rounded-square shape draws.
    const int width = key.size.width();
    const int height = key.size.height();
    const int side = std::min(width, height) - 1;
    const QRectF square((width - side) / 2.0, (height - side) / 2.0, side, side);
    const double radius = side / 4.0;
    painter.drawRoundedRect(square, radius, radius);
    painter.end();
    shapes.emplace_back(key, shape);
    return shapes.back().second;
}

}  // namespace

QPixmap RoundedSquare::Draw() const {
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    // Where something shows through the corners, the picture starts transparent; over
    // an opaque background it stays opaque, so its text is drawn as on the window.
    const bool opaque = !background_.isNull() || (plainBackground_.isValid() && plainBackground_.alpha() == 255);
    if (!opaque) picture.fill(Qt::transparent);
    QPainter painter(&picture);
    ShapeKey key{size(), ratio, fill_.rgba(), border_.rgba(), 0};
    if (!background_.isNull()) {
        painter.drawImage(QPoint(0, 0), background_);
    } else if (plainBackground_.isValid()) {
        key.background = plainBackground_.rgba();  // one copy paints it all
    }
    painter.drawPixmap(QPoint(0, 0), ShapeFor(key));
    if (!caption_.isEmpty()) {
        // As a label draws its plain text: the style's item text, in the label's font,
        // in its window-text colour, forced left to right.
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, captionColor_);
        painter.setFont(captionFont_);
        style()->drawItemText(&painter, captionPlace_, static_cast<int>(captionAlignment_) | Qt::TextForceLeftToRight,
                              palette, isEnabled(), caption_, QPalette::WindowText);
    }
    painter.end();
    return picture;
}

void RoundedSquare::paintEvent(QPaintEvent*) {
    if (!backgroundTaken_) {
        TakeBackground();
        ForgetLooks();
    }
    Look* look = nullptr;
    for (Look& known : looks_) {
        if (!known.picture.isNull() && known.fill == fill_.rgba() && known.caption == captionColor_.rgba()) {
            look = &known;
        }
    }
    if (look == nullptr) {
        look = &looks_[nextLook_];
        nextLook_ = 1 - nextLook_;
        *look = Look{fill_.rgba(), captionColor_.rgba(), Draw()};
    }
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), look->picture);
}

}  // namespace zaprix::monitor
