#pragma once
// A window with no toolkit: it records what the link's sequences do to the serial
// list, and answers with the serial number a user would have picked.

#include "app/LinkView.h"

#include <string>
#include <vector>

namespace zaprix::test {

class StubView final : public app::LinkView {
public:
    std::vector<std::string> serials;
    bool serialListEnabled = false;
    bool timerEnabled = false;
    std::string picked;  // what SelectedSerial answers

    void ShowWindow() override {}
    void LayoutIndicatorGrid() override {}
    void RefillSettingsPanel() override {}
    void UncheckInvertBoxes() override {}
    void ClearSerialList() override { serials.clear(); }
    void SetSerialListEnabled(bool enabled) override { serialListEnabled = enabled; }
    void AddSerial(int, const std::string& serial) override { serials.push_back(serial); }
    void SelectSerial(int) override {}
    [[nodiscard]] std::string SelectedSerial() const override { return picked; }
    void SetTimerEnabled(bool enabled) override { timerEnabled = enabled; }
    void SetTimerInterval(int) override {}
};

}  // namespace zaprix::test
