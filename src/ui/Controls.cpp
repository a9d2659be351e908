#include "ui/Controls.h"

#include <QSignalBlocker>

namespace zaprix::ui {

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    // `activated` is the user's pick, also of the entry already selected; the
    // program's changes raise Click in SetListIndex instead.
    connect(this, &QComboBox::activated, this, [this](int) { emit Click(); });
}

void DropDownList::AddEntry(int position, const QString& text, const QByteArray& data) {
    int selected = currentIndex();
    if (selected >= position) ++selected;
    {
        // Qt selects the first entry added to an empty list; the lists here keep
        // no selection until one is made.
        const QSignalBlocker blocker(this);
        insertItem(position, text, data);
        setCurrentIndex(selected);
    }
}

void DropDownList::ClearEntries() {
    const QSignalBlocker blocker(this);
    clear();
}

void DropDownList::SetListIndex(int position) {
    if (position < -1 || position >= count()) position = -1;
    if (position == currentIndex()) return;
    {
        const QSignalBlocker blocker(this);
        setCurrentIndex(position);
    }
    emit Click();
}

CheckBoxControl::CheckBoxControl(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    // `toggled` comes once for every change of the value, by a click or by the program.
    connect(this, &QCheckBox::toggled, this, [this](bool) { emit Click(); });
}

}  // namespace zaprix::ui
