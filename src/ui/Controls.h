#pragma once
// The window's lists and check boxes raise one Click notification per change of
// their selection or value, whether the user or the program made it, and a list also
// for a user's pick of the entry already selected (picking the connected board's
// serial number reopens it). The program's own changes are made harmless by the
// link's guards, not by keeping the notification back.

#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QString>
#include <QWheelEvent>

namespace zaprix::ui {

// A drop-down list that cannot be typed into. Adding entries never selects one.
// As on Windows, it takes the mouse wheel only while it has the keyboard focus: a
// wheel turned over it on the way elsewhere goes on to the window, and changes
// nothing that would be written to the board.
class DropDownList : public QComboBox {
    Q_OBJECT
public:
    explicit DropDownList(QWidget* parent);

    void AddEntry(int position, const QString& text, const QByteArray& data = {});
    void ClearEntries();  // raises no Click
    // The program's selection; raises Click when the selection changes.
    void SetListIndex(int position);
    [[nodiscard]] int ListIndex() const { return currentIndex(); }

    void showPopup() override;

signals:
    void Click();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    [[nodiscard]] bool PopupBuilt() const;
    void WatchPicksFromOutside();
    bool pickWatched_ = false;
    // The list's font changed while it had no popup; the popup takes it when it opens.
    bool popupFontPending_ = false;
};

class CheckBoxControl : public QCheckBox {
    Q_OBJECT
public:
    CheckBoxControl(const QString& caption, QWidget* parent);

    // The program's value; raises Click when the value changes.
    void SetValue(bool ticked) { setChecked(ticked); }
    [[nodiscard]] bool Value() const { return isChecked(); }

signals:
    void Click();
};

}  // namespace zaprix::ui
