/*
 * Builds the table of settings on first use and answers questions about an entry by switching on
 * its kind. A value travels as text, then as a position in AcceptedValues, then as a byte, and
 * ByteText walks the same way back, so the order of those texts must agree with the entry numbers
 * the protocol functions take and return. The accessors by role compute an index from the order in
 * which MakeSettings fills the table. Write hands the finished byte to the session.
 */
#include "app/Settings.h"

#include "protocol/FeatureFrame.h"
#include "protocol/SettingValues.h"
#include "protocol/Version.h"

#include <algorithm>
#include <cctype>

namespace zaprix::app {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for a negative char, which a
// byte above 127 can be.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Positions in the table, not protocol numbers: with 16 encoders and 32 boxes the invert inputs
// begin at 16 and the pulse width stands at 48. They hold only while MakeSettings pushes in this
// order.
constexpr std::size_t FirstInvert = protocol::EncoderCount;
constexpr std::size_t PulseWidthAt = FirstInvert + protocol::InvertBoxes;

std::vector<Setting> MakeSettings() {
    std::vector<Setting> all;
    // Encoder n owns inputs 2n-1 and 2n: encoder 4 becomes B7B8, captioned "B7 B8 encoder mode".
    for (int n = 1; n <= protocol::EncoderCount; ++n) {
        all.push_back({"B" + std::to_string(2 * n - 1) + "B" + std::to_string(2 * n), SettingKind::EncoderMode, n,
                       protocol::SetEncoderMode(n), -1,
                       "B" + std::to_string(2 * n - 1) + " B" + std::to_string(2 * n) + " encoder mode"});
    }
    // Eight boxes share one mask byte. Box 10 is invert.B11 and lives in the second mask byte (10
    // / 8 = 1) at bit 2 (10 % 8).
    for (int box = 0; box < protocol::InvertBoxes; ++box) {
        all.push_back({"invert.B" + std::to_string(box + 1), SettingKind::Invert, box,
                       static_cast<std::uint8_t>(protocol::SetInvertMaskFirst + box / 8), box % 8,
                       "Invert B" + std::to_string(box + 1)});
    }
    // These three go last and in this order, since their accessors reach them as PulseWidthAt,
    // plus 1 and plus 2.
    all.push_back({"pulse-width", SettingKind::PulseWidth, 0, protocol::SetPulseWidth, -1, "Pulse width"});
    all.push_back({"rotary-pulse", SettingKind::RotaryPulse, 0, protocol::SetRotaryPulse, -1,
                   "Rotary switch produces button pulses"});
    all.push_back({"rotary-start", SettingKind::RotaryStart, 0, protocol::SetRotaryStart, -1,
                   "Rotary switches starting position"});
    return all;
}

// Compares exactly, so the text must already have the spelling CanonicalValue returns; another
// spelling gives -1.
int Position(const Setting& setting, const std::string& canonicalText) {
    const auto values = AcceptedValues(setting);
    const auto it = std::find(values.begin(), values.end(), canonicalText);
    return it == values.end() ? -1 : static_cast<int>(it - values.begin());
}

}  // namespace

// Built on the first call and unchanged afterwards, so references and pointers to its entries stay
// valid until the program ends.
const std::vector<Setting>& AllSettings() {
    static const std::vector<Setting> all = MakeSettings();
    return all;
}

// Encoders count from 1. An encoder of 0 wraps to a huge index, which at() rejects with an
// exception.
const Setting& EncoderSetting(int encoder) { return AllSettings().at(static_cast<std::size_t>(encoder - 1)); }
const Setting& InvertSetting(int box) { return AllSettings().at(FirstInvert + static_cast<std::size_t>(box)); }
const Setting& PulseWidthSetting() { return AllSettings()[PulseWidthAt]; }
const Setting& RotaryPulseSetting() { return AllSettings()[PulseWidthAt + 1]; }
const Setting& RotaryStartSetting() { return AllSettings()[PulseWidthAt + 2]; }

// The pointer leads into the static table and is not the caller's to free.
const Setting* FindSetting(std::string_view name) {
    const std::string wanted = Lower(name);
    for (const Setting& setting : AllSettings()) {
        if (Lower(setting.name) == wanted) return &setting;
    }
    return nullptr;
}

// For the two-state kinds "off" must stay at position 0 and "on" at 1, because EntryByte and
// ByteEntry use those numbers directly.
std::vector<std::string> AcceptedValues(const Setting& setting) {
    std::vector<std::string> values;
    switch (setting.kind) {
    case SettingKind::EncoderMode:
        for (const char* text : protocol::EncoderModeTexts) values.emplace_back(text);
        break;
    case SettingKind::Invert:
    case SettingKind::RotaryPulse: values = {"off", "on"}; break;
    case SettingKind::PulseWidth:
        for (int k = 0; k < protocol::PulseWidthEntries; ++k) values.push_back(protocol::PulseWidthText(k));
        break;
    case SettingKind::RotaryStart:
        for (int k = 0; k < protocol::RotaryStartEntries; ++k) values.push_back(protocol::RotaryStartText(k));
        break;
    }
    return values;
}

// The two long lists are shortened to the first two texts and the last, which needs at least two
// entries; the others are joined whole.
std::string AcceptedList(const Setting& setting) {
    const auto values = AcceptedValues(setting);
    if (setting.kind == SettingKind::PulseWidth) return values.front() + ", " + values[1] + " ... " + values.back();
    if (setting.kind == SettingKind::RotaryStart) return values.front() + ", " + values[1] + " ... " + values.back();
    std::string list;
    for (const auto& value : values) list += (list.empty() ? "" : ", ") + value;
    return list;
}

std::optional<std::string> CanonicalValue(const Setting& setting, std::string_view text) {
    // The window's texts, and the same without the space before "ms".
    const std::string given = Lower(text);
    for (const std::string& value : AcceptedValues(setting)) {
        // For "48MS", given is "48ms": it differs from "48 ms" but matches once the space is
        // erased. Spaces in the user's own text are kept, so "48  ms" with two spaces matches
        // nothing.
        std::string squeezed = Lower(value);
        if (squeezed == given) return value;
        squeezed.erase(std::remove(squeezed.begin(), squeezed.end(), ' '), squeezed.end());
        if (setting.kind == SettingKind::PulseWidth && squeezed == given) return value;
    }
    return std::nullopt;
}

// An unlisted text arrives in EntryByte as position -1, which for an invert input gives 0.
std::uint8_t ValueByte(const Setting& setting, const std::string& canonicalText) {
    return EntryByte(setting, Position(setting, canonicalText));
}

std::uint8_t EntryByte(const Setting& setting, int position) {
    switch (setting.kind) {
    case SettingKind::EncoderMode: return protocol::EncoderModeValue(position);
    case SettingKind::Invert: return position == 1 ? 1 : 0;
    case SettingKind::PulseWidth: return protocol::PulseWidthValue(position);
    case SettingKind::RotaryPulse: return protocol::RotaryPulseValue(position == 1);
    case SettingKind::RotaryStart: return protocol::RotaryStartValue(position);
    }
    return 0;
}

int ByteEntry(const Setting& setting, std::uint8_t byte) {
    switch (setting.kind) {
    case SettingKind::EncoderMode: return protocol::EncoderModeEntry(byte);
    case SettingKind::Invert: return byte != 0 ? 1 : 0;
    case SettingKind::PulseWidth: return protocol::PulseWidthEntry(byte);
    case SettingKind::RotaryPulse: return protocol::RotaryPulseTicked(byte) ? 1 : 0;
    case SettingKind::RotaryStart: return protocol::RotaryStartEntry(byte);
    }
    return -1;
}

// A whole-byte setting, or a missing byte, is returned as it is. For an invert input the bit is
// shifted down: from 0x24, bit 2 gives 1 and bit 3 gives 0.
std::optional<std::uint8_t> StoredByte(const Setting& setting, const StoredSettings& stored) {
    const auto byte = stored.Byte(setting.command);
    if (!byte || setting.bit < 0) return byte;
    return static_cast<std::uint8_t>((*byte >> setting.bit) & 1U);
}

std::optional<std::string> ByteText(const Setting& setting, std::uint8_t byte) {
    const int entry = ByteEntry(setting, byte);
    // The negative entry must be caught before the cast, which would turn it into a huge index.
    if (entry < 0) return std::nullopt;
    return AcceptedValues(setting)[static_cast<std::size_t>(entry)];
}

// Rotary start is the one gated kind here. An unknown version keeps its gate closed, and the
// version number is not looked at then.
bool GateOpen(const Setting& setting, const BoardIdentity& identity) {
    if (setting.kind != SettingKind::RotaryStart) return true;
    return identity.versionKnown && protocol::RotaryStartGate(identity.versionNumber);
}

bool SelfTestGateOpen(const BoardIdentity& identity) {
    return identity.versionKnown && protocol::SelfTestGate(identity.versionNumber);
}

std::string GateRefusal(const Setting& setting, const BoardIdentity& identity) {
    if (GateOpen(setting, identity)) return {};
    if (!identity.versionKnown) {
        return setting.name + " needs firmware 1.2 or later; the board did not tell its version";
    }
    return setting.name + " needs firmware 1.2 or later; this board has " +
           protocol::VersionLabel(identity.versionNumber);
}

// An invert input goes by box index, because its 0 or 1 is one bit of a byte shared with seven
// other boxes and cannot be sent as that byte. The firmware gate is not consulted here.
WriteOutcome Write(BoardSession& session, const Setting& setting, std::uint8_t value) {
    if (setting.kind == SettingKind::Invert) return session.WriteInvert(setting.index, value != 0);
    return session.WriteSetting(setting.command, value);
}

}  // namespace zaprix::app
