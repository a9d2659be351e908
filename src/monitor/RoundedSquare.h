#pragma once
// A filled shape with a rounded-square outline and the number in front of it: one
// tile of the button grid. The tile draws its caption itself, as a label of the
// caption's font, colour and place would draw it (clipped to the tile, which holds
// the whole number): one widget to lay out, repaint and expose a button instead of two.
//
// The tile is repainted whenever its button moves. Drawn with a transparent
// background, each repaint would first repaint the frame behind it; instead the tile
// paints every pixel of its own rectangle, the frame's background under its corners
// included (taken from the frame once, and again only when the tile moves or the
// style or palette changes), so a repaint touches nothing but the tile.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>

namespace zaprix::monitor {

class RoundedSquare : public QWidget {
public:
    explicit RoundedSquare(QWidget* parent);

    void SetFillColor(const QColor& color);
    void SetBorderColor(const QColor& color);
    [[nodiscard]] QColor FillColor() const { return fill_; }
    [[nodiscard]] QColor BorderColor() const { return border_; }

    // The caption: its text, font and alignment within `place`, a rectangle in the
    // tile's coordinates that may reach past the tile (the part outside is not drawn).
    void SetCaption(const QString& text, const QFont& font, Qt::Alignment alignment, const QRect& place);
    void SetCaptionColor(const QColor& color);
    // Fill and caption colour at once, with one repaint.
    void SetColors(const QColor& fill, const QColor& caption);
    [[nodiscard]] QString CaptionText() const { return caption_; }
    [[nodiscard]] QFont CaptionFont() const { return captionFont_; }
    [[nodiscard]] QColor CaptionColor() const { return captionColor_; }
    [[nodiscard]] QRect CaptionPlace() const { return captionPlace_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void TakeBackground();
    void ForgetLooks();
    [[nodiscard]] QPixmap Draw() const;

    QColor fill_;
    QColor border_;
    QString caption_;
    QFont captionFont_;
    Qt::Alignment captionAlignment_;
    QRect captionPlace_;
    QColor captionColor_;
    // The tile as last drawn in each of its two looks (released, pressed), so a tick
    // that turns a button back and forth copies a picture instead of drawing again.
    struct Look {
        QRgb fill = 0, caption = 0;
        QPixmap picture;
    };
    std::array<Look, 2> looks_;
    std::size_t nextLook_ = 0;
    // What lies behind the tile: one colour when the frame is plain there (kept as
    // that colour alone), else the frame's picture under the tile.
    bool backgroundTaken_ = false;
    QColor plainBackground_;
    QImage background_;
};

}  // namespace zaprix::monitor
