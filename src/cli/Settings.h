#pragma once
// The board's settings by the names the command line gives them, with the window's
// texts for their values: B1B2 .. B31B32 (encoder modes), invert.B1 .. invert.B32,
// pulse-width, rotary-pulse, rotary-start. Each value goes to the board as the
// window's control sends it, and comes back through the same mapping.

#include "app/BoardSession.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zaprix::cli {

enum class SettingKind { EncoderMode, Invert, PulseWidth, RotaryPulse, RotaryStart };

struct Setting {
    std::string name;
    SettingKind kind{};
    int index = 0;  // encoder 1..16, or invert box 0..31
};

// Every setting, in the order show lists them.
[[nodiscard]] const std::vector<Setting>& AllSettings();
// By name; letters in any case. Nothing for a name no setting has.
[[nodiscard]] const Setting* FindSetting(std::string_view name);

// The texts the window offers, in its order.
[[nodiscard]] std::vector<std::string> AcceptedValues(const Setting& setting);
[[nodiscard]] std::string AcceptedList(const Setting& setting);  // "off, 1:1, 1:2, 1:4"
// The window's text for a value given by a user ("48ms" for "48 ms", "auto" for
// "Auto"); nothing when the window has no such entry.
[[nodiscard]] std::optional<std::string> CanonicalValue(const Setting& setting, std::string_view text);
// The byte the window sends for one of its texts.
[[nodiscard]] std::uint8_t ValueByte(const Setting& setting, const std::string& canonicalText);

// What the board sent for the setting in the last load: its byte (for an invert
// input, its bit: 0 or 1); nothing when no page carried it.
[[nodiscard]] std::optional<std::uint8_t> StoredByte(const Setting& setting, const app::StoredSettings& stored);
// The window's text for a stored byte; nothing when the window has no entry for it
// (a pulse-width byte of 0 or above 25, a starting position of 33 to 254).
[[nodiscard]] std::optional<std::string> ByteText(const Setting& setting, std::uint8_t byte);

// The firmware gate the window applies to the setting's control; empty when open,
// else why not ("rotary-start needs firmware 1.2 or later; this board has 1.1").
[[nodiscard]] std::string GateRefusal(const Setting& setting, const app::BoardIdentity& identity);

// Writes one setting as the window's control does. `ticked` holds the invert boxes as
// the window would show them, and is updated for an invert setting.
bool WriteSetting(app::BoardSession& session, const Setting& setting, const std::string& canonicalText,
                  std::array<bool, 32>& ticked);
// The invert boxes as the window shows them after a load: read back, or unchecked.
[[nodiscard]] std::array<bool, 32> TickedBoxes(const app::StoredSettings& stored);

}  // namespace zaprix::cli
