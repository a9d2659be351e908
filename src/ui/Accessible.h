#pragma once
// What a screen reader is told about the window beyond what each control says of
// itself: the windows are frames named by their titles, a line drawn to part a panel
// is a separator and no second panel, and a label that shows one of the board's
// values gives that value, labelled by its caption.

#include <QLabel>

namespace zaprix::ui {

// Teaches the toolkit's accessibility those roles; once for the whole program.
void InstallAccessibleRoles();

// A label that shows a value of the board (manufacturer, product, version): read as
// its value, empty while there is none, never as its caption.
class ValueLabel : public QLabel {
    Q_OBJECT
public:
    explicit ValueLabel(QWidget* parent) : QLabel(parent) {}
};

}  // namespace zaprix::ui
