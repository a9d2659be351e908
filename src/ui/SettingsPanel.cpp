#include "ui/SettingsPanel.h"

#include "device/BoardMatch.h"
#include "protocol/DeviceText.h"
#include "protocol/FeatureFrame.h"
#include "protocol/ReadBack.h"
#include "protocol/SelfTest.h"
#include "protocol/SettingValues.h"
#include "protocol/Version.h"

#include <array>
#include <vector>

namespace zaprix::ui {

namespace {

QString BoardText(const std::array<std::uint8_t, device::StringBufferSize>& buffer) {
    return QString::fromStdString(protocol::CodePageToUtf8(protocol::DeviceText(buffer)));
}

}  // namespace

SettingsPanel::SettingsPanel(device::HidPlatform& platform, app::DeviceLink& link, const PanelControls& controls)
    : platform_(platform), link_(link), c_(controls) {}

void SettingsPanel::Reset() {
    link_.SettingsLoaded = false;
    invertKnown_.fill(false);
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
    if (!link_.Connected) return;
    panelReset_ = false;

    // Each query is told the buffer holds 100 bytes, so the text ends by byte 100.
    // The buffer is cleared between the two, so a product string that comes without
    // its terminator is never completed from the manufacturer's.
    std::array<std::uint8_t, device::StringBufferSize> strings{};
    link_.LastResult =
        platform_.HidD_GetManufacturerString(link_.ReadHandle, strings.data(), device::StringQueryLength);
    // The firmware version counts only when the board answered for its strings.
    const bool versionKnown = link_.LastResult != 0;
    const std::uint16_t version = link_.Attributes.VersionNumber;
    if (versionKnown) {
        c_.lblManuf->setText(QStringLiteral(" ") + BoardText(strings));
        c_.lblVersion->setText(QStringLiteral(" ") + QString::fromStdString(protocol::VersionLabel(version)));
    }
    strings.fill(0);
    link_.LastResult = platform_.HidD_GetProductString(link_.ReadHandle, strings.data(), device::StringQueryLength);
    if (link_.LastResult != 0) c_.lblProduct->setText(QStringLiteral(" ") + BoardText(strings));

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

    if (versionKnown && protocol::RotaryStartGate(version)) {
        c_.RotStart->setEnabled(true);
        c_.Label6to22.back()->setEnabled(true);
    }
    if (versionKnown && protocol::SelfTestGate(version)) {
        c_.Selftest->setEnabled(true);
        c_.TestResult->setEnabled(true);
    }

    ReadBackSettings();
    link_.SettingsLoaded = true;
}

void SettingsPanel::ReadBackSettings() {
    const std::uint16_t length = link_.Capabilities.FeatureReportByteLength;
    bool requestFailed = false;
    if (auto request = protocol::ReadSettingsRequestFrame(length)) {
        link_.LastResult = platform_.HidD_SetFeature(link_.FeatureHandle, request->data(), length);
        requestFailed = link_.LastResult == 0;
    }
    c_.Text1->clear();
    // A board that stopped answering holds the window for the system's whole control
    // timeout on each exchange: the read-back ends at the first one that fails.
    if (requestFailed) return;

    // One buffer for all eight reads, not cleared between them; the platform zeroes
    // what a short page did not carry.
    std::vector<std::uint8_t> page(length, 0);
    for (int read = 0; read < protocol::ReadBackPageReads; ++read) {
        if (!page.empty()) page[0] = 0;  // the report ID asked for
        link_.LastResult = platform_.HidD_GetFeature(link_.FeatureHandle, page.data(), length);
        if (link_.LastResult == 0) break;
        ApplyPage(page);
    }
}

void SettingsPanel::ApplyPage(const std::vector<std::uint8_t>& page) {
    switch (protocol::KindOf(page)) {
    case protocol::PageKind::General: {
        const protocol::GeneralPageValues values = protocol::DecodeGeneralPage(page);
        for (std::size_t box = 0; box < values.invert.size(); ++box) {
            if (!values.invert[box]) continue;
            c_.Check1[box]->SetValue(*values.invert[box]);
            invertKnown_[box / 8] = true;
        }
        if (values.delaySelection) c_.Delay->SetListIndex(*values.delaySelection);
        if (values.rotStartSelection) c_.RotStart->SetListIndex(*values.rotStartSelection);
        if (values.rotaryPulse) c_.RotaryPulse->SetValue(*values.rotaryPulse);
        break;
    }
    case protocol::PageKind::Encoder: {
        const protocol::EncoderPageValues values = protocol::DecodeEncoderPage(page);
        for (std::size_t n = 0; n < values.modeSelection.size(); ++n) {
            if (values.modeSelection[n]) c_.Enc[n]->SetListIndex(*values.modeSelection[n]);
        }
        break;
    }
    case protocol::PageKind::Other:
        break;
    }
}

void SettingsPanel::SendSetting(std::uint8_t command, std::uint8_t value) {
    if (!MayWrite()) return;
    const std::uint16_t length = link_.Capabilities.FeatureReportByteLength;
    // A board whose feature report cannot hold the four bytes of a write gets none.
    auto frame = protocol::SettingWrite(length, command, value);
    if (!frame) return;
    link_.LastResult = platform_.HidD_SetFeature(link_.FeatureHandle, frame->data(), length);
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
    // Whichever box changed, all 32 go to the board, as four reports in one frame:
    // all that the panel holds from the board, that is. A byte whose general page
    // never came (all reads failed, or a feature report too short to carry it) shows
    // boxes the board never set; writing it would wipe the board's own inversions,
    // so only the clicked box's byte goes with the ones read back.
    if (!MayWrite() || box < 0 || box >= 32) return;
    invertKnown_[static_cast<std::size_t>(box / 8)] = true;
    std::array<bool, 32> ticked{};
    for (std::size_t box = 0; box < ticked.size(); ++box) ticked[box] = c_.Check1[box]->Value();
    const std::array<std::uint8_t, 4> bytes = protocol::InvertBytes(ticked);
    const std::uint16_t length = link_.Capabilities.FeatureReportByteLength;
    auto frame = protocol::SettingWrite(length, protocol::SetInvertMaskFirst, bytes[0]);
    if (!frame) return;
    for (std::size_t j = 0; j < bytes.size(); ++j) {
        if (!invertKnown_[j]) continue;
        (*frame)[2] = static_cast<std::uint8_t>(protocol::SetInvertMaskFirst + j);
        (*frame)[3] = bytes[j];
        link_.LastResult = platform_.HidD_SetFeature(link_.FeatureHandle, frame->data(), length);
    }
}

void SettingsPanel::Selftest_Click() {
    if (!link_.Connected) return;
    const std::uint16_t length = link_.Capabilities.FeatureReportByteLength;
    std::vector<std::uint8_t> request = protocol::SelfTestRequestFrame(length);
    std::vector<std::uint8_t> reply(protocol::SelfTestFrameSize(length), 0);

    link_.LastResult = platform_.HidD_SetFeature(link_.FeatureHandle, request.data(), length);
    const bool requestSent = link_.LastResult != 0;
    reply[0] = 0;
    // A request that failed is not followed by a read: a board that stopped answering
    // would hold the window for a second timeout.
    if (requestSent) link_.LastResult = platform_.HidD_GetFeature(link_.FeatureHandle, reply.data(), length);

    // Without the request the board answers with whatever report it holds, a failed
    // read leaves the zeros that read as a pass, and a report of one byte has no
    // verdict: none of these is shown as a verdict, nor is the previous one left.
    if (!requestSent || link_.LastResult == 0 || length < 2) {
        c_.TestResult->setText(QString());
        c_.Text1->clear();
        return;
    }
    c_.TestResult->setText(QString::fromStdString(protocol::SelfTestVerdict(reply[1])));
    c_.Text1->setPlainText(QString::fromStdString(protocol::SelfTestRawLine(reply[0], reply[1])));
}

}  // namespace zaprix::ui
