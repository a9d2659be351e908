#pragma once
// A window with no toolkit for the guest's suites that drive the link code alone: it
// keeps the serial list as the sequences leave it and answers with its selection.

#include "app/LinkView.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zaprix::vmtest {

class SerialListView : public app::LinkView {
public:
    std::vector<std::string> serials;
    int selected = -1;
    bool listEnabled = false;
    int loads = 0;

    void ShowWindow() override {}
    void LayoutIndicatorGrid() override {}
    void RefillSettingsPanel() override { ++loads; }
    void UncheckInvertBoxes() override {}
    void ClearSerialList() override {
        serials.clear();
        selected = -1;
    }
    void SetSerialListEnabled(bool enabled) override { listEnabled = enabled; }
    void AddSerial(int position, const std::string& serial) override {
        serials.resize(static_cast<std::size_t>(position) + 1);
        serials[static_cast<std::size_t>(position)] = serial;
    }
    void SelectSerial(int position) override { selected = position; }
    std::string SelectedSerial() const override {
        return selected < 0 ? std::string() : serials[static_cast<std::size_t>(selected)];
    }
    void SetTimerEnabled(bool) override {}
    void SetTimerInterval(int) override {}
};

}  // namespace zaprix::vmtest
