#pragma once
// A filled shape with a rounded-square outline: one tile of the button grid.
//
// The tile is repainted whenever its button moves. Drawn with a transparent
// background, each repaint would first repaint the frame behind it; instead the tile
// paints every pixel of its own rectangle, the frame's background under its corners
// included (taken from the frame once, and again only when the tile moves or the
// style or palette changes), so a repaint touches nothing but the tile.

#include <QColor>
#include <QImage>
#include <QWidget>

namespace zaprix::monitor {

class RoundedSquare : public QWidget {
public:
    explicit RoundedSquare(QWidget* parent);

    void SetFillColor(const QColor& color);
    void SetBorderColor(const QColor& color);
    [[nodiscard]] QColor FillColor() const { return fill_; }
    [[nodiscard]] QColor BorderColor() const { return border_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void TakeBackground();

    QColor fill_;
    QColor border_;
    // What lies behind the tile: one colour when the frame is plain there (kept as
    // that colour alone), else the frame's picture under the tile.
    bool backgroundTaken_ = false;
    QColor plainBackground_;
    QImage background_;
};

}  // namespace zaprix::monitor
