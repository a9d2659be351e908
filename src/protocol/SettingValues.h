#pragma once
// One mapping per setting between the panel's state (a list position, -1 for no
// selection, or a check state) and the byte the board stores. The writer, the
// read-back and the panel all go through these, so a value written reads back as the
// same entry.

#include <array>
#include <cstdint>
#include <string>

namespace zaprix::protocol {

// Encoder mode: "off" sends 0 and the three ratios send bit 1, 2 or 3. Bit 0 is never
// sent. No selection and positions the list does not have send 0 ("off"), so a bad
// position can only switch the encoder off, never pick a ratio.
[[nodiscard]] std::uint8_t EncoderModeValue(int listPosition);
// The highest of bits 1..3 decides; bit 0 and bits 4..7 carry nothing the panel shows.
[[nodiscard]] int EncoderModeEntry(std::uint8_t modeByte);

// Pulse width in steps of 8 ms: position k sends k + 1. No selection, or a position
// the list does not have, sends 0.
[[nodiscard]] std::uint8_t PulseWidthValue(int listPosition);
// 1..25 select an entry; 0 and anything above 25 have none (-1), so the panel never
// shows a width the board does not hold.
[[nodiscard]] int PulseWidthEntry(std::uint8_t value);

// Rotary switches' starting position: "Auto" is 255 on the wire, positions 1..32 are
// sent as they are. No selection, or a position the list does not have, sends 255:
// the board's automatic start is the one value that is never a wrong position.
[[nodiscard]] std::uint8_t RotaryStartValue(int listPosition);
// 255 and 0 both mean automatic; 33..254 have no entry (-1).
[[nodiscard]] int RotaryStartEntry(std::uint8_t value);

inline constexpr int InvertBoxes = 32;
// Bit i of byte j is box 8j + i (input B(8j + i + 1)).
[[nodiscard]] std::array<std::uint8_t, 4> InvertBytes(const std::array<bool, InvertBoxes>& ticked);
// False for a box outside 0..31.
[[nodiscard]] bool InvertTicked(const std::array<std::uint8_t, 4>& bytes, int box);

[[nodiscard]] std::uint8_t RotaryPulseValue(bool ticked);
// Only bit 0 is the setting.
[[nodiscard]] bool RotaryPulseTicked(std::uint8_t value);

// List texts: the positions are the values.
inline constexpr std::array<const char*, 4> EncoderModeTexts{"off", "1:1", "1:2", "1:4"};
inline constexpr int PulseWidthEntries = 25, PulseWidthDefault = 5;  // "48 ms"
// "8 ms" .. "200 ms"; empty for a position the list does not have.
[[nodiscard]] std::string PulseWidthText(int position);
inline constexpr int RotaryStartEntries = 33, RotaryStartDefault = 0;
// 0 -> "Auto", k -> k + 1 in decimal ("2".."33"); empty for a position the list does
// not have.
[[nodiscard]] std::string RotaryStartText(int position);

}  // namespace zaprix::protocol
