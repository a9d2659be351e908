#pragma once
// The settings panel: reset, filled from the board and gated by its firmware version
// on every load, and every change the user makes written to the board at once.

#include "app/DeviceLink.h"
#include "device/HidPlatform.h"
#include "ui/Controls.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <array>

namespace zaprix::ui {

struct PanelControls {
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QLabel* lblManuf = nullptr;
    QLabel* lblProduct = nullptr;
    QLabel* lblVersion = nullptr;
    std::array<DropDownList*, 16> Enc{};  // Enc1 .. Enc16
    DropDownList* Delay = nullptr;
    DropDownList* RotStart = nullptr;
    QLabel* Label1 = nullptr;
    std::array<QLabel*, 17> Label6to22{};  // Label6 .. Label22
    std::array<CheckBoxControl*, 32> Check1{};
    CheckBoxControl* RotaryPulse = nullptr;
    QPushButton* Selftest = nullptr;
    QLabel* TestResult = nullptr;
    QPlainTextEdit* Text1 = nullptr;
};

class SettingsPanel {
public:
    SettingsPanel(device::HidPlatform& platform, app::DeviceLink& link, const PanelControls& controls);

    void LoadDeviceSettings();
    void ReadBackSettings();

    // The control notifications; encoder 1..16, box 0..31.
    void Enc_Click(int encoder);
    void Delay_Click();
    void Check1_Click(int box);
    void RotaryPulse_Click();
    void RotStart_Click();
    void Selftest_Click();

private:
    void Reset();
    [[nodiscard]] bool MayWrite() const { return link_.Connected && link_.SettingsLoaded; }
    void SendSetting(std::uint8_t command, std::uint8_t value);
    void ApplyPage(const std::vector<std::uint8_t>& page);

    device::HidPlatform& platform_;
    app::DeviceLink& link_;
    PanelControls c_;
    // Which invert bytes the panel holds from the board since the last load: read
    // from a general page, or set by the user's own click. Only those are written.
    std::array<bool, 4> invertKnown_{};
    bool panelReset_ = false;  // as Reset left it, nothing filled or enabled since
};

}  // namespace zaprix::ui
