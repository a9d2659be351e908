#include "ui/Controls.h"

#include <QAbstractItemView>
#include <QChildEvent>
#include <QEvent>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTimer>

namespace zaprix::ui {

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    // Focus by click or Tab, not by the wheel: Qt's default would give a list the
    // focus on the wheel's first notch and then let the wheel change it.
    setFocusPolicy(Qt::StrongFocus);
    // `activated` is the user's pick, also of the entry already selected; the
    // program's changes raise Click in SetListIndex instead.
    connect(this, &QComboBox::activated, this, [this](int) { emit Click(); });
}

void DropDownList::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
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

bool DropDownList::PopupBuilt() const {
    for (const QObject* child : children()) {
        if (child->isWidgetType() && static_cast<const QWidget*>(child)->isWindow()) return true;
    }
    return false;
}

void DropDownList::changeEvent(QEvent* event) {
    // A list passes a new font on to its popup, building the popup (nine widgets)
    // if it has none yet. Nineteen lists, most never opened: the popup is left
    // unbuilt until it is first opened, and takes the list's font then.
    if (event->type() == QEvent::FontChange && !PopupBuilt()) {
        popupFontPending_ = true;
        QWidget::changeEvent(event);  // everything of a font change but the popup's
        return;
    }
    QComboBox::changeEvent(event);
}

void DropDownList::childEvent(QChildEvent* event) {
    QComboBox::childEvent(event);
    // The popup is built on its first use, by a click or by a screen reader asking for
    // the list's entries; its list is ready once the building is over.
    if (event->added() && !pickWatched_) {
        QTimer::singleShot(0, this, [this] { WatchPicksFromOutside(); });
    }
}

void DropDownList::WatchPicksFromOutside() {
    if (pickWatched_ || !PopupBuilt()) return;
    pickWatched_ = true;
    // A screen reader sets a list by selecting one of its entries, with the popup
    // closed: Qt's popup only highlights the entry then. Here that selection is the
    // user's pick, written to the board like a click. With the popup open, the
    // selection follows the keys that move through it and the pick comes on Enter.
    connect(view()->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (view()->isVisible()) return;
        const QModelIndexList selected = view()->selectionModel()->selectedRows(modelColumn());
        if (selected.size() != 1 || selected.front().row() == currentIndex()) return;
        const int row = selected.front().row();
        setCurrentIndex(row);
        emit activated(row);
    });
}

void DropDownList::showPopup() {
    if (popupFontPending_) {
        popupFontPending_ = false;
        view()->window()->setFont(font());
    }
    QComboBox::showPopup();
}

void DropDownList::ClearEntries() {
    // With no board every tick resets the panel: emptying an empty list would still
    // tell the model's views and the accessibility layer about it, every time.
    if (count() == 0) return;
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
