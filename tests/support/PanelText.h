#pragma once
// What the window shows of the open board, as text: its details, every list and
// box of the settings panel (its value, and whether it can be used), one line each,
// sorted by name. Two windows on the same board (two builds, two platforms) show
// the same board the same way exactly when their texts are equal; a difference
// names the control.

#include "ui/Controls.h"

#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace zaprix::test {

inline std::vector<std::string> PanelLines(const QWidget& window) {
    std::vector<std::string> lines;
    const auto state = [](const QWidget& w) { return std::string(w.isEnabled() ? " on" : " off"); };
    for (const auto* list : window.findChildren<ui::DropDownList*>()) {
        if (list->objectName().isEmpty()) continue;
        lines.push_back(list->objectName().toStdString() + state(*list) + " #" + std::to_string(list->currentIndex()) +
                        " '" + list->currentText().toStdString() + "' of " + std::to_string(list->count()));
    }
    for (const auto* box : window.findChildren<ui::CheckBoxControl*>()) {
        if (box->objectName().isEmpty()) continue;
        lines.push_back(box->objectName().toStdString() + state(*box) + (box->isChecked() ? " ticked" : " clear"));
    }
    for (const auto* label : window.findChildren<QLabel*>()) {
        if (!label->objectName().startsWith(QStringLiteral("lbl"))) continue;
        lines.push_back(label->objectName().toStdString() + " '" + label->text().toStdString() + "'");
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

inline std::string PanelText(const QWidget& window) {
    std::string text;
    for (const auto& line : PanelLines(window)) text += line + '\n';
    return text;
}

}  // namespace zaprix::test
