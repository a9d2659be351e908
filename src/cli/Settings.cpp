/*
 * Maps the names and texts the user types to the bytes the board stores, and back. AllSettings
 * holds the table of settings, and each later step switches on a setting's kind. A new value
 * passes through FindSetting, CanonicalValue and WriteSetting, which gets its byte from ValueByte;
 * a stored one passes through StoredByte and ByteText. The order of the texts in AcceptedValues
 * ties the two together, since a text's position is the entry number given to the protocol
 * functions.
 */
#include "cli/Settings.h"

#include "protocol/FeatureFrame.h"
#include "protocol/SettingValues.h"
#include "protocol/Version.h"

#include <algorithm>
#include <cctype>

namespace zaprix::cli {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 can be in a plain char.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::vector<Setting> MakeSettings() {
    std::vector<Setting> all;
    // Encoders count from 1 and each takes two buttons: n = 1 gives "B1B2", n = 2 gives "B3B4".
    // The index stored is n itself.
    for (int n = 1; n <= protocol::EncoderCount; ++n) {
        all.push_back({"B" + std::to_string(2 * n - 1) + "B" + std::to_string(2 * n), SettingKind::EncoderMode, n});
    }
    // Boxes count from 0 while their names count from 1: box 0 is "invert.B1". StoredByte needs
    // the zero-based index for its bit arithmetic.
    for (int box = 0; box < protocol::InvertBoxes; ++box) {
        all.push_back({"invert.B" + std::to_string(box + 1), SettingKind::Invert, box});
    }
    all.push_back({"pulse-width", SettingKind::PulseWidth, 0});
    all.push_back({"rotary-pulse", SettingKind::RotaryPulse, 0});
    all.push_back({"rotary-start", SettingKind::RotaryStart, 0});
    return all;
}

// Compares exactly, so the text must be one that CanonicalValue returned; any other gives -1.
int Position(const Setting& setting, const std::string& canonicalText) {
    const auto values = AcceptedValues(setting);
    const auto it = std::find(values.begin(), values.end(), canonicalText);
    return it == values.end() ? -1 : static_cast<int>(it - values.begin());
}

}  // namespace

const std::vector<Setting>& AllSettings() {
    // Built once on the first call and not changed after, so the pointers FindSetting returns stay
    // valid while the program runs.
    static const std::vector<Setting> all = MakeSettings();
    return all;
}

const Setting* FindSetting(std::string_view name) {
    const std::string wanted = Lower(name);
    for (const Setting& setting : AllSettings()) {
        if (Lower(setting.name) == wanted) return &setting;
    }
    return nullptr;
}

// The order is part of the contract: "off" is 0 and "on" is 1, and the other texts follow the
// protocol's entry numbers. Sorting a list for display here would make ValueByte pick the wrong
// byte.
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

std::string AcceptedList(const Setting& setting) {
    const auto values = AcceptedValues(setting);
    // Long lists are shortened to the first two texts and the last, which needs at least two
    // entries.
    if (setting.kind == SettingKind::PulseWidth) return values.front() + ", " + values[1] + " ... " + values.back();
    if (setting.kind == SettingKind::RotaryStart) return values.front() + ", " + values[1] + " ... " + values.back();
    std::string list;
    for (const auto& value : values) list += (list.empty() ? "" : ", ") + value;
    return list;
}

// Letter case does not matter, and the text returned is spelled as in AcceptedValues, which
// Position relies on. Anything unmatched gives nullopt.
std::optional<std::string> CanonicalValue(const Setting& setting, std::string_view text) {
    // The window's texts, and the same without the space before "ms".
    const std::string given = Lower(text);
    for (const std::string& value : AcceptedValues(setting)) {
        std::string squeezed = Lower(value);
        if (squeezed == given) return value;
        squeezed.erase(std::remove(squeezed.begin(), squeezed.end(), ' '), squeezed.end());
        // Only pulse widths may drop the space: for a text "20 ms", both "20 MS" and "20ms" would
        // match.
        if (setting.kind == SettingKind::PulseWidth && squeezed == given) return value;
    }
    return std::nullopt;
}

std::uint8_t ValueByte(const Setting& setting, const std::string& canonicalText) {
    const int position = Position(setting, canonicalText);
    switch (setting.kind) {
    case SettingKind::EncoderMode: return protocol::EncoderModeValue(position);
    case SettingKind::Invert: return position == 1 ? 1 : 0;
    case SettingKind::PulseWidth: return protocol::PulseWidthValue(position);
    case SettingKind::RotaryPulse: return protocol::RotaryPulseValue(position == 1);
    case SettingKind::RotaryStart: return protocol::RotaryStartValue(position);
    }
    return 0;
}

std::optional<std::uint8_t> StoredByte(const Setting& setting, const app::StoredSettings& stored) {
    switch (setting.kind) {
    case SettingKind::EncoderMode: return stored.Byte(protocol::SetEncoderMode(setting.index));
    case SettingKind::Invert: {
        // Eight boxes share one mask byte. Box index 10 is in the second byte (10 / 8 = 1) at bit
        // 2 (10 % 8), so a byte of 0x04 gives 1 and 0x03 gives 0.
        const auto byte = stored.Byte(static_cast<std::uint8_t>(protocol::SetInvertMaskFirst + setting.index / 8));
        if (!byte) return std::nullopt;
        return static_cast<std::uint8_t>((*byte >> (setting.index % 8)) & 1U);
    }
    case SettingKind::PulseWidth: return stored.Byte(protocol::SetPulseWidth);
    case SettingKind::RotaryPulse: return stored.Byte(protocol::SetRotaryPulse);
    case SettingKind::RotaryStart: return stored.Byte(protocol::SetRotaryStart);
    }
    return std::nullopt;
}

// The way back from ValueByte. A byte that matches no pulse width or rotary start entry gives
// nullopt, so the caller can tell an unknown value from a known one. For an invert setting it
// expects the single bit from StoredByte, not the whole mask byte.
std::optional<std::string> ByteText(const Setting& setting, std::uint8_t byte) {
    switch (setting.kind) {
    case SettingKind::EncoderMode:
        return std::string(protocol::EncoderModeTexts[static_cast<std::size_t>(protocol::EncoderModeEntry(byte))]);
    case SettingKind::Invert: return std::string(byte != 0 ? "on" : "off");
    case SettingKind::PulseWidth: {
        const int entry = protocol::PulseWidthEntry(byte);
        if (entry < 0) return std::nullopt;
        return protocol::PulseWidthText(entry);
    }
    case SettingKind::RotaryPulse: return std::string(protocol::RotaryPulseTicked(byte) ? "on" : "off");
    case SettingKind::RotaryStart: {
        const int entry = protocol::RotaryStartEntry(byte);
        if (entry < 0) return std::nullopt;
        return protocol::RotaryStartText(entry);
    }
    }
    return std::nullopt;
}

// An empty answer means the setting may be used. Only rotary-start depends on the firmware, and an
// unknown version is refused like one that is too old.
std::string GateRefusal(const Setting& setting, const app::BoardIdentity& identity) {
    if (setting.kind != SettingKind::RotaryStart) return {};
    if (identity.versionKnown && protocol::RotaryStartGate(identity.versionNumber)) return {};
    if (!identity.versionKnown) {
        return setting.name + " needs firmware 1.2 or later; the board did not tell its version";
    }
    return setting.name + " needs firmware 1.2 or later; this board has " +
           protocol::VersionLabel(identity.versionNumber);
}

// `ticked` holds the state of all the boxes and carries over from one call to the next. Start it
// from TickedBoxes: the session is handed the whole array, because a box shares its byte with
// others.
bool WriteSetting(app::BoardSession& session, const Setting& setting, const std::string& canonicalText,
                  std::array<bool, 32>& ticked) {
    const std::uint8_t value = ValueByte(setting, canonicalText);
    switch (setting.kind) {
    case SettingKind::EncoderMode: return session.WriteSetting(protocol::SetEncoderMode(setting.index), value);
    case SettingKind::Invert:
        // Set before the write, which takes the new state from the array; it stays set whatever
        // the write returns.
        ticked[static_cast<std::size_t>(setting.index)] = value != 0;
        return session.WriteInvert(ticked, setting.index);
    case SettingKind::PulseWidth: return session.WriteSetting(protocol::SetPulseWidth, value);
    case SettingKind::RotaryPulse: return session.WriteSetting(protocol::SetRotaryPulse, value);
    case SettingKind::RotaryStart: return session.WriteSetting(protocol::SetRotaryStart, value);
    }
    return false;
}

std::array<bool, 32> TickedBoxes(const app::StoredSettings& stored) {
    std::array<bool, 32> ticked{};
    // A box whose state was not read counts as not ticked.
    for (std::size_t box = 0; box < ticked.size(); ++box) ticked[box] = stored.general.invert[box].value_or(false);
    return ticked;
}

}  // namespace zaprix::cli
