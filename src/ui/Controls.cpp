#include "ui/Controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QEvent>
#include <QSignalBlocker>

namespace zaprix::ui {

namespace {

// Qt names a list by its value on Linux and leaves its label to a relation, so a
// screen reader would hear the 16 encoder lists as "off", "off", ... A list here is
// named for what it sets, everywhere, and gives its entry as its value.
class ListAccessible : public QAccessibleWidget {
public:
    explicit ListAccessible(DropDownList* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return static_cast<const DropDownList*>(widget())->currentText();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* ListFactory(const QString& className, QObject* object) {
    (void)className;
    if (auto* list = qobject_cast<DropDownList*>(object)) return new ListAccessible(list);
    return nullptr;
}

}  // namespace

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    static const bool named = [] {
        QAccessible::installFactory(ListFactory);
        return true;
    }();
    (void)named;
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
