#pragma once
// A filled shape with a rounded-square outline: one tile of the button grid.

#include <QColor>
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

private:
    QColor fill_;
    QColor border_;
};

}  // namespace zaprix::monitor
