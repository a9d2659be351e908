#include "ui/SettingsPanel.h"

#include "protocol/DeviceText.h"
#include "protocol/FeatureFrame.h"
#include "protocol/SelfTest.h"
#include "protocol/SettingValues.h"
#include "protocol/Version.h"

#include <array>

namespace zaprix::ui {

namespace {

QString BoardText(const std::string& codePageText) {
    return QString::fromStdString(protocol::CodePageToUtf8(codePageText));
}

}  // namespace

SettingsPanel::SettingsPanel(device::HidPlatform& platform, app::DeviceLink& link, const PanelControls& controls)
    : link_(link), session_(platform, link), c_(controls) {}

void SettingsPanel::Reset() {
    // While no board is open every tick resets the panel: after the first time there
    // is nothing left to reset, and its controls are not even looked at.
    if (panelReset_) return;
    panelReset_ = true;
    c_.lblManuf->setText(QString());
    c_.lblProduct->setText(QString());
    c_.lblVersion->setText(QString());
    for (DropDownList* enc : c_.Enc) {
        enc->ClearEntries();
        enc->setEnabled(false);
    }
    c_.Frame3->setEnabled(false);
    c_.Delay->setEnabled(false);
    c_.Delay->ClearEntries();
    c_.Label1->setEnabled(false);
    for (QLabel* label : c_.Label6to22) label->setEnabled(false);
    c_.RotStart->setEnabled(false);
    c_.RotStart->ClearEntries();
    c_.Selftest->setEnabled(false);
    c_.TestResult->setText(QString());
}

void SettingsPanel::LoadDeviceSettings() {
    Reset();
    // With no board the session asks nothing; it forgets the last board's settings.
    const app::BoardState state = session_.Load();
    if (!link_.Connected) return;
    panelReset_ = false;

    const app::BoardIdentity& identity = state.identity;
    if (identity.manufacturer) {
        c_.lblManuf->setText(QStringLiteral(" ") + BoardText(*identity.manufacturer));
        c_.lblVersion->setText(QStringLiteral(" ") +
                               QString::fromStdString(protocol::VersionLabel(identity.versionNumber)));
    }
    if (identity.product) c_.lblProduct->setText(QStringLiteral(" ") + BoardText(*identity.product));

    c_.Frame1->setEnabled(true);
    for (DropDownList* enc : c_.Enc) {
        enc->AddEntry(0, QString::fromLatin1(protocol::EncoderModeTexts[0]));
        enc->AddEntry(1, QString::fromLatin1(protocol::EncoderModeTexts[1]));
        enc->SetListIndex(0);
        enc->setEnabled(true);
    }
    c_.Frame3->setEnabled(true);
    c_.Delay->setEnabled(true);
    c_.Label1->setEnabled(true);
    for (std::size_t i = 0; i + 1 < c_.Label6to22.size(); ++i) c_.Label6to22[i]->setEnabled(true);  // not Label22

    for (int k = 0; k < protocol::PulseWidthEntries; ++k) {
        c_.Delay->AddEntry(k, QString::fromStdString(protocol::PulseWidthText(k)));
    }
    c_.Delay->SetListIndex(protocol::PulseWidthDefault);
    for (DropDownList* enc : c_.Enc) {
        enc->AddEntry(2, QString::fromLatin1(protocol::EncoderModeTexts[2]));
        enc->AddEntry(3, QString::fromLatin1(protocol::EncoderModeTexts[3]));
    }
    for (int k = 0; k < protocol::RotaryStartEntries; ++k) {
        c_.RotStart->AddEntry(k, QString::fromStdString(protocol::RotaryStartText(k)));
    }
    c_.RotStart->SetListIndex(protocol::RotaryStartDefault);

    if (identity.versionKnown && protocol::RotaryStartGate(identity.versionNumber)) {
        c_.RotStart->setEnabled(true);
        c_.Label6to22.back()->setEnabled(true);
    }
    if (identity.versionKnown && protocol::SelfTestGate(identity.versionNumber)) {
        c_.Selftest->setEnabled(true);
        c_.TestResult->setEnabled(true);
    }

    c_.Text1->clear();
    ShowSettings(state.settings);
}

void SettingsPanel::ShowSettings(const app::StoredSettings& settings) {
    const protocol::GeneralPageValues& general = settings.general;
    for (std::size_t box = 0; box < general.invert.size(); ++box) {
        if (general.invert[box]) c_.Check1[box]->SetValue(*general.invert[box]);
    }
    if (general.delaySelection) c_.Delay->SetListIndex(*general.delaySelection);
    if (general.rotStartSelection) c_.RotStart->SetListIndex(*general.rotStartSelection);
    if (general.rotaryPulse) c_.RotaryPulse->SetValue(*general.rotaryPulse);
    for (std::size_t n = 0; n < settings.encoder.modeSelection.size(); ++n) {
        if (settings.encoder.modeSelection[n]) c_.Enc[n]->SetListIndex(*settings.encoder.modeSelection[n]);
    }
}

void SettingsPanel::SendSetting(std::uint8_t command, std::uint8_t value) {
    if (!MayWrite()) return;
    session_.WriteSetting(command, value);
}

void SettingsPanel::Enc_Click(int encoder) {
    SendSetting(protocol::SetEncoderMode(encoder),
                protocol::EncoderModeValue(c_.Enc[static_cast<std::size_t>(encoder - 1)]->ListIndex()));
}

void SettingsPanel::Delay_Click() {
    SendSetting(protocol::SetPulseWidth, protocol::PulseWidthValue(c_.Delay->ListIndex()));
}

void SettingsPanel::RotaryPulse_Click() {
    SendSetting(protocol::SetRotaryPulse, protocol::RotaryPulseValue(c_.RotaryPulse->Value()));
}

void SettingsPanel::RotStart_Click() {
    SendSetting(protocol::SetRotaryStart, protocol::RotaryStartValue(c_.RotStart->ListIndex()));
}

void SettingsPanel::Check1_Click(int box) {
    // Whichever box changed, the invert bytes go to the board together, from the
    // boxes as they stand now; the session leaves out the bytes it does not hold
    // from the board.
    if (!MayWrite()) return;
    std::array<bool, 32> ticked{};
    for (std::size_t i = 0; i < ticked.size(); ++i) ticked[i] = c_.Check1[i]->Value();
    session_.WriteInvert(ticked, box);
}

void SettingsPanel::Selftest_Click() {
    if (!link_.Connected) return;
    const app::SelfTestOutcome outcome = session_.SelfTest();
    // No verdict is shown for an exchange that gave none, nor is the previous one left.
    if (!outcome.answered) {
        c_.TestResult->setText(QString());
        c_.Text1->clear();
        return;
    }
    c_.TestResult->setText(QString::fromStdString(protocol::SelfTestVerdict(outcome.verdict)));
    c_.Text1->setPlainText(QString::fromStdString(protocol::SelfTestRawLine(outcome.reportId, outcome.verdict)));
}

}  // namespace zaprix::ui
