#pragma once
// The catalogue of the board's settings, the one table the window's panel and the
// command line both read: each setting's name (B1B2 .. B31B32 for the encoder modes,
// invert.B1 .. invert.B32, pulse-width, rotary-pulse, rotary-start), the window's texts
// for its values, the byte it lives in (and for an invert input, the bit), how a value
// is encoded into that byte and decoded from it, and the firmware it needs.

#include "app/BoardSession.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zaprix::app {

enum class SettingKind { EncoderMode, Invert, PulseWidth, RotaryPulse, RotaryStart };

struct Setting {
    std::string name;
    SettingKind kind{};
    int index = 0;             // encoder 1..16, or invert box 0..31
    std::uint8_t command = 0;  // the write command, which is also the byte the read-back keeps it in
    int bit = -1;              // an invert input's bit in that byte; -1 for a whole byte
    std::string caption;       // the window's words for its control ("B7 B8 encoder mode")
};

// Every setting, in the order show lists them.
[[nodiscard]] const std::vector<Setting>& AllSettings();
// By role: encoder 1..16, invert box 0..31.
[[nodiscard]] const Setting& EncoderSetting(int encoder);
[[nodiscard]] const Setting& InvertSetting(int box);
[[nodiscard]] const Setting& PulseWidthSetting();
[[nodiscard]] const Setting& RotaryPulseSetting();
[[nodiscard]] const Setting& RotaryStartSetting();
// By name; letters in any case. Nothing for a name no setting has.
[[nodiscard]] const Setting* FindSetting(std::string_view name);

// The texts the window offers, in its order.
[[nodiscard]] std::vector<std::string> AcceptedValues(const Setting& setting);
[[nodiscard]] std::string AcceptedList(const Setting& setting);  // "off, 1:1, 1:2, 1:4"
// The window's text for a value given by a user ("48ms" for "48 ms", "auto" for
// "Auto"); nothing when the window has no such entry.
[[nodiscard]] std::optional<std::string> CanonicalValue(const Setting& setting, std::string_view text);
// The byte the window sends for one of its texts (for an invert input, its bit).
[[nodiscard]] std::uint8_t ValueByte(const Setting& setting, const std::string& canonicalText);
// The same by the position of the text among AcceptedValues: what a list of the window
// sends for its selection (a position the list does not have sends the setting's safe
// value, never a wrong one).
[[nodiscard]] std::uint8_t EntryByte(const Setting& setting, int position);
// The position among AcceptedValues that a stored byte selects; -1 when none.
[[nodiscard]] int ByteEntry(const Setting& setting, std::uint8_t byte);

// What the board sent for the setting in the last load: its byte (for an invert
// input, its bit: 0 or 1); nothing when no page carried it.
[[nodiscard]] std::optional<std::uint8_t> StoredByte(const Setting& setting, const StoredSettings& stored);
// The window's text for a stored byte; nothing when the window has no entry for it
// (a pulse-width byte of 0 or above 25, a starting position of 33 to 254).
[[nodiscard]] std::optional<std::string> ByteText(const Setting& setting, std::uint8_t byte);

// The firmware gates, written once: whether the setting's control is open on this
// board, and the self-diagnostic's.
[[nodiscard]] bool GateOpen(const Setting& setting, const BoardIdentity& identity);
[[nodiscard]] bool SelfTestGateOpen(const BoardIdentity& identity);
// Empty when the gate is open, else why not ("rotary-start needs firmware 1.2 or
// later; this board has 1.1").
[[nodiscard]] std::string GateRefusal(const Setting& setting, const BoardIdentity& identity);

// Writes one setting's byte (for an invert input, its bit) as the window's control does.
WriteOutcome Write(BoardSession& session, const Setting& setting, std::uint8_t value);

}  // namespace zaprix::app
