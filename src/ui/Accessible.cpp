#include "ui/Accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>

namespace zaprix::ui {

namespace {

// The toolkit reads a plain widget as a "filler" even when it is a top-level window,
// and a window's title is what a screen reader says first.
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
};

// A drawn line has no name; the toolkit would lend it the title of the frame around it.
class SeparatorAccessible : public QAccessibleWidget {
public:
    explicit SeparatorAccessible(QFrame* line) : QAccessibleWidget(line, QAccessible::Separator) {}
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? QString() : QAccessibleWidget::text(t);
    }
};

// An empty label would be named by its caption (the label whose buddy it is): a
// screen reader would say "Manufacturer" for a manufacturer that is not there.
class ValueAccessible : public QAccessibleWidget {
public:
    explicit ValueAccessible(ValueLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name || t == QAccessible::Value) {
            // The design sets the board's strings off by a leading space.
            return static_cast<const QLabel*>(widget())->text().trimmed();
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* RolesFactory(const QString& className, QObject* object) {
    if (auto* label = qobject_cast<ValueLabel*>(object)) return new ValueAccessible(label);
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return nullptr;
    // Only the plain classes: every derived one has its own interface already.
    if (className == QLatin1String("QWidget") && widget->isWindow()) return new WindowAccessible(widget);
    if (className == QLatin1String("QFrame")) {
        auto* frame = static_cast<QFrame*>(widget);
        if (frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine) {
            return new SeparatorAccessible(frame);
        }
    }
    return nullptr;
}

}  // namespace

void InstallAccessibleRoles() {
    static const bool installed = [] {
        QAccessible::installFactory(RolesFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace zaprix::ui
