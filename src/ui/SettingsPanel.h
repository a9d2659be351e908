#pragma once
// The settings panel: reset, filled from the board and gated by its firmware version
// on every load, and every change the user makes written to the board at once. The
// board session does the exchange and the settings catalogue maps each control's
// value to its byte; the panel shows what the board holds. A change the board did not
// take puts its control back as it was and tells the user which setting it was.

#include "app/BoardSession.h"
#include "app/DeviceLink.h"
#include "app/Settings.h"
#include "ui/Controls.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <array>
#include <functional>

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
    // `session` is the link controller's exchange with the open board; `tell` shows the
    // user a message (the window's message box).
    SettingsPanel(app::BoardSession& session, app::DeviceLink& link, const PanelControls& controls,
                  std::function<void(const QString&)> tell);

    // Empties and disables the panel; then fills it with a board's loaded state, gated
    // by its firmware. The link controller runs both with SettingsLoaded false, so the
    // fill writes nothing.
    void Reset();
    void Show(const app::BoardState& state);

    // The control notifications; encoder 1..16, box 0..31.
    void Enc_Click(int encoder);
    void Delay_Click();
    void Check1_Click(int box);
    void RotaryPulse_Click();
    void RotStart_Click();
    void Selftest_Click();

private:
    // What a control showed when it last agreed with the board: a list position, or
    // 0 and 1 for a check box.
    struct Shown {
        std::array<int, 16> enc{};
        int delay = -1;
        int rotStart = -1;
        std::array<int, 32> invert{};
        int rotaryPulse = 0;
    };

    [[nodiscard]] bool MayWrite() const { return link_.Connected && link_.SettingsLoaded && !quiet_; }
    // Writes the control's new value; a change the board did not take is undone.
    void Change(const app::Setting& setting, int position, int& shown, const std::function<void(int)>& restore);
    void Refused(const app::Setting& setting, int position, const app::WriteOutcome& outcome);
    void ShowSettings(const app::StoredSettings& settings);
    void NoteShown();

    app::DeviceLink& link_;
    app::BoardSession& session_;
    PanelControls c_;
    std::function<void(const QString&)> tell_;
    Shown shown_;
    bool panelReset_ = false;  // as Reset left it, nothing filled or enabled since
    bool quiet_ = false;       // the panel itself is changing its controls: nothing is written
};

}  // namespace zaprix::ui
