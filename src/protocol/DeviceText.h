#pragma once
// Text from the board's HID strings: the low byte of each UTF-16LE code unit, up to
// the first zero low byte. The caller's buffer decides the longest text: a string
// query is given 100 bytes of a larger zero-filled buffer, so at most 50 characters.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zaprix::protocol {

// The bytes of the text, one byte per character in the single-byte code page.
[[nodiscard]] std::string DeviceText(std::span<const std::uint8_t> stringBuffer);

// The character a code-page byte stands for. Windows-1252, the code page of the
// board's users' desktops; its five unassigned bytes map to the C1 controls of the
// same number, as Windows itself maps them, so every byte has its own character.
[[nodiscard]] char32_t CodePageCharacter(std::uint8_t byte);

// DeviceText bytes as UTF-8, for display.
[[nodiscard]] std::string CodePageToUtf8(const std::string& text);

}  // namespace zaprix::protocol
