#pragma once
// A window with no toolkit, for every suite that drives the link's sequences alone: it
// keeps the list of boards as the sequences leave it, the timer's state, and how often
// the panel was shown a board; it answers with its selection, or with the serial a
// user would have picked.

#include "app/LinkView.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zaprix::test {

class RecordingView : public app::LinkView {
public:
    std::vector<std::string> serials;
    int selected = -1;
    bool listEnabled = false;
    bool timerEnabled = false;
    int interval = 0;
    int loads = 0;  // panels shown a board's settings, or reset with none open
    // When set, what SelectedSerial answers whatever is selected.
    std::optional<std::string> picked;
    // What laying out the indicator grid does, when the suite has one.
    std::function<void()> layout;

    void ShowWindow() override {}
    void LayoutIndicatorGrid() override {
        if (layout) layout();
    }
    void ResetSettingsPanel() override { ++loads; }
    void ShowSettings(const app::BoardState&) override {}
    void UncheckInvertBoxes() override {}
    void ClearSerialList() override {
        serials.clear();
        selected = -1;
    }
    void SetSerialListEnabled(bool enabled) override { listEnabled = enabled; }
    void AddSerial(int position, const std::string& serial) override {
        if (position < 0) return;
        if (serials.size() <= static_cast<std::size_t>(position)) serials.resize(static_cast<std::size_t>(position) + 1);
        serials[static_cast<std::size_t>(position)] = serial;
    }
    void SelectSerial(int position) override { selected = position; }
    [[nodiscard]] std::string SelectedSerial() const override {
        if (picked) return *picked;
        return selected >= 0 && selected < static_cast<int>(serials.size()) ? serials[static_cast<std::size_t>(selected)]
                                                                            : std::string();
    }
    void SetTimerEnabled(bool enabled) override { timerEnabled = enabled; }
    void SetTimerInterval(int milliseconds) override { interval = milliseconds; }
};

}  // namespace zaprix::test
