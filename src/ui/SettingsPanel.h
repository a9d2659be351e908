#pragma once
// The settings panel: reset, filled from the board and gated by its firmware version
// on every load, and every change the user makes written to the board at once. The
// board session does the exchange; the panel maps its values to the widgets and back.

#include "app/BoardSession.h"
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

    // Resets the panel and, with a board connected, fills it from the board. The link
    // controller runs it with SettingsLoaded false, so the fill writes nothing.
    void LoadDeviceSettings();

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
    void ShowSettings(const app::StoredSettings& settings);

    app::DeviceLink& link_;
    app::BoardSession session_;
    PanelControls c_;
    bool panelReset_ = false;  // as Reset left it, nothing filled or enabled since
};

}  // namespace zaprix::ui
