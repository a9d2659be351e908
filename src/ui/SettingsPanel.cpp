/*
 * Fills the panel from an open board, empties it when there is none, and writes the user's changes
 * back. Show fills the lists, applies the stored bytes through ShowSettings and records the
 * outcome in shown_ through NoteShown. Each setting's click handler passes Change the new
 * position, its slot in shown_ and a function that sets the control. Change writes through the
 * session and leaves slot and control agreeing, on the new value or on the last one known; Refused
 * words the message for a failed write. Reset has to run between two calls of Show, which adds
 * entries without clearing the lists.
 */
#include "ui/SettingsPanel.h"

#include "protocol/SelfTest.h"
#include "protocol/SettingValues.h"
#include "protocol/Version.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace zaprix::ui {

namespace {

QString BoardText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

SettingsPanel::SettingsPanel(app::BoardSession& session, app::DeviceLink& link, const PanelControls& controls,
                             std::function<void(const QString&)> tell)
    : link_(link), session_(session), c_(controls), tell_(std::move(tell)) {}

void SettingsPanel::Reset() {
    // While no board is open every tick resets the panel: after the first time there
    // is nothing left to reset, and its controls are not even looked at.
    if (panelReset_) return;
    // Show lowers this flag again, so the next loss of a board gets a full reset.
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

void SettingsPanel::Show(const app::BoardState& state) {
    panelReset_ = false;

    const app::BoardIdentity& identity = state.identity;
    if (identity.manufacturer) {
        c_.lblManuf->setText(QStringLiteral(" ") + BoardText(*identity.manufacturer));
        c_.lblVersion->setText(QStringLiteral(" ") +
                               QString::fromStdString(protocol::VersionLabel(identity.versionNumber)));
    }
    if (identity.product) c_.lblProduct->setText(QStringLiteral(" ") + BoardText(*identity.product));

    // The modes of encoder 1 serve all the encoder lists. Indexes 0 to 3 are read below without a
    // check, so at least four values are needed.
    const auto modes = app::AcceptedValues(app::EncoderSetting(1));
    const auto text = [](const std::vector<std::string>& values, int k) {
        return QString::fromStdString(values[static_cast<std::size_t>(k)]);
    };
    c_.Frame1->setEnabled(true);
    for (DropDownList* enc : c_.Enc) {
        enc->AddEntry(0, text(modes, 0));
        enc->AddEntry(1, text(modes, 1));
        enc->SetListIndex(0);
        enc->setEnabled(true);
    }
    c_.Frame3->setEnabled(true);
    c_.Delay->setEnabled(true);
    c_.Label1->setEnabled(true);
    for (std::size_t i = 0; i + 1 < c_.Label6to22.size(); ++i) c_.Label6to22[i]->setEnabled(true);  // not Label22

    const auto widths = app::AcceptedValues(app::PulseWidthSetting());
    for (int k = 0; k < static_cast<int>(widths.size()); ++k) c_.Delay->AddEntry(k, text(widths, k));
    // The default stands only until ShowSettings finds a stored byte. Position 5 is the sixth
    // width, 8 * 6 = 48 ms.
    c_.Delay->SetListIndex(protocol::PulseWidthDefault);
    // These go in behind the selected entry 0, so AddEntry leaves the selection where it is and no
    // Click is raised.
    for (DropDownList* enc : c_.Enc) {
        enc->AddEntry(2, text(modes, 2));
        enc->AddEntry(3, text(modes, 3));
    }
    const auto starts = app::AcceptedValues(app::RotaryStartSetting());
    for (int k = 0; k < static_cast<int>(starts.size()); ++k) c_.RotStart->AddEntry(k, text(starts, k));
    c_.RotStart->SetListIndex(protocol::RotaryStartDefault);

    // The starting positions are filled in either way; a closed gate only leaves the list and its
    // label, the last of the array, disabled as Reset left them.
    if (app::GateOpen(app::RotaryStartSetting(), identity)) {
        c_.RotStart->setEnabled(true);
        c_.Label6to22.back()->setEnabled(true);
    }
    if (app::SelfTestGateOpen(identity)) {
        c_.Selftest->setEnabled(true);
        c_.TestResult->setEnabled(true);
    }

    c_.Text1->clear();
    // This has to follow every fill, because SetListIndex turns a position the list does not yet
    // have into -1. NoteShown comes after it to record the final state, defaults included.
    ShowSettings(state.settings);
    NoteShown();
}

void SettingsPanel::ShowSettings(const app::StoredSettings& settings) {
    // Only what the board sent is shown; a control whose byte did not come keeps the
    // value the fill gave it.
    const auto entry = [&settings](const app::Setting& setting) -> std::optional<int> {
        const auto byte = app::StoredByte(setting, settings);
        if (!byte) return std::nullopt;
        return app::ByteEntry(setting, *byte);
    };
    for (std::size_t box = 0; box < c_.Check1.size(); ++box) {
        if (const auto ticked = entry(app::InvertSetting(static_cast<int>(box)))) c_.Check1[box]->SetValue(*ticked == 1);
    }
    // An entry of -1 passes the test, since the optional holds a value, and clears the selection.
    // Only a missing byte skips the control.
    if (const auto position = entry(app::PulseWidthSetting())) c_.Delay->SetListIndex(*position);
    if (const auto position = entry(app::RotaryStartSetting())) c_.RotStart->SetListIndex(*position);
    if (const auto ticked = entry(app::RotaryPulseSetting())) c_.RotaryPulse->SetValue(*ticked == 1);
    for (std::size_t n = 0; n < c_.Enc.size(); ++n) {
        // Encoder settings count from 1 and the array from 0.
        if (const auto position = entry(app::EncoderSetting(static_cast<int>(n) + 1))) c_.Enc[n]->SetListIndex(*position);
    }
}

// Reads the controls and not the stored settings, so a value whose byte never came is recorded as
// well. Ticks are kept as 1 or 0, which lets Change treat check boxes and lists alike.
void SettingsPanel::NoteShown() {
    for (std::size_t n = 0; n < c_.Enc.size(); ++n) shown_.enc[n] = c_.Enc[n]->ListIndex();
    shown_.delay = c_.Delay->ListIndex();
    shown_.rotStart = c_.RotStart->ListIndex();
    for (std::size_t box = 0; box < c_.Check1.size(); ++box) shown_.invert[box] = c_.Check1[box]->Value() ? 1 : 0;
    shown_.rotaryPulse = c_.RotaryPulse->Value() ? 1 : 0;
}

// Writes one setting and settles the control afterwards. shown is a reference into shown_, so
// assigning it updates the panel's record; restore sets the control to a given position.
void SettingsPanel::Change(const app::Setting& setting, int position, int& shown,
                           const std::function<void(int)>& restore) {
    if (!MayWrite()) return;
    // A copy is needed because NoteShown below overwrites the slot that shown refers to.
    const int before = shown;
    const app::WriteOutcome outcome = app::Write(session_, setting, app::EntryByte(setting, position));
    // Moving a control raises Click just as the user does, so the flag stays up until the last
    // control has been set.
    quiet_ = true;
    if (outcome.reloaded) {
        // The board was read again first (another program of ours changed it since the
        // panel was filled, or this byte had not been read): the panel shows what it
        // holds now, so a later change does not undo the other program's.
        ShowSettings(session_.State().settings);
        NoteShown();
        // If the byte is still missing, ShowSettings left the user's pick in the control and
        // NoteShown recorded it as shown. Going back to before keeps an unwritten pick from
        // counting as the board's value.
        const auto byte = app::StoredByte(setting, session_.State().settings);
        shown = byte ? app::ByteEntry(setting, *byte) : before;
    }
    if (outcome.Written()) {
        shown = position;
        // The reload may have moved the control: with 3 picked and 1 read back, it shows 1 until
        // this puts 3 back.
        restore(position);
    } else {
        restore(shown);
    }
    quiet_ = false;
    // The message waits until the control and its record agree again and the flag is down.
    if (!outcome.Written()) Refused(setting, position, outcome);
}

// Builds one message from the caption, the value and the way the write ended. Unknown replaces the
// general sentence, NotSent adds to it and Failed leaves it as it is.
void SettingsPanel::Refused(const app::Setting& setting, int position, const app::WriteOutcome& outcome) {
    const auto values = app::AcceptedValues(setting);
    // A position of -1 or past the list gives an empty value instead of an index out of range.
    const QString value = position >= 0 && position < static_cast<int>(values.size())
                              ? QString::fromStdString(values[static_cast<std::size_t>(position)])
                              : QString();
    QString text = QStringLiteral("The board did not take the change of %1 to %2.")
                       .arg(QString::fromStdString(setting.caption), value);
    switch (outcome.end) {
    case app::WriteEnd::Unknown:
        text = QStringLiteral("%1 was not changed: the board's other inputs of its byte could not be read, and "
                              "writing it without them would clear them.")
                   .arg(QString::fromStdString(setting.caption));
        break;
    case app::WriteEnd::NotSent:
        text += QStringLiteral(" Its feature report is too short to carry a setting.");
        break;
    case app::WriteEnd::Failed:
    case app::WriteEnd::Written: break;
    }
    // An Unknown end reports the error of the reload; the other ends report the write's own.
    const std::string& why = outcome.end == app::WriteEnd::Unknown ? outcome.reload.errorText : outcome.errorText;
    if (!why.empty()) text += QStringLiteral("\n\n") + QString::fromStdString(why);
    if (tell_) tell_(text);
}

void SettingsPanel::Enc_Click(int encoder) {
    const auto n = static_cast<std::size_t>(encoder - 1);
    // The control already shows the new pick while shown_.enc[n] still holds the old one, which is
    // what Change falls back on.
    Change(app::EncoderSetting(encoder), c_.Enc[n]->ListIndex(), shown_.enc[n],
           [this, n](int position) { c_.Enc[n]->SetListIndex(position); });
}

void SettingsPanel::Delay_Click() {
    Change(app::PulseWidthSetting(), c_.Delay->ListIndex(), shown_.delay,
           [this](int position) { c_.Delay->SetListIndex(position); });
}

void SettingsPanel::RotaryPulse_Click() {
    // The tick travels as 1 or 0 and is turned back into a bool when the control is set.
    Change(app::RotaryPulseSetting(), c_.RotaryPulse->Value() ? 1 : 0, shown_.rotaryPulse,
           [this](int ticked) { c_.RotaryPulse->SetValue(ticked != 0); });
}

void SettingsPanel::RotStart_Click() {
    Change(app::RotaryStartSetting(), c_.RotStart->ListIndex(), shown_.rotStart,
           [this](int position) { c_.RotStart->SetListIndex(position); });
}

// Boxes count from 0, unlike the encoders, so the number is used as the index directly.
void SettingsPanel::Check1_Click(int box) {
    const auto b = static_cast<std::size_t>(box);
    Change(app::InvertSetting(box), c_.Check1[b]->Value() ? 1 : 0, shown_.invert[b],
           [this, b](int ticked) { c_.Check1[b]->SetValue(ticked != 0); });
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
    // A reply starting 0, 7 shows "Failed on B7" here and "0 7" in the text box.
    c_.TestResult->setText(QString::fromStdString(protocol::SelfTestVerdict(outcome.verdict)));
    c_.Text1->setPlainText(QString::fromStdString(protocol::SelfTestRawLine(outcome.reportId, outcome.verdict)));
}

}  // namespace zaprix::ui
