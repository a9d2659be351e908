#pragma once
// The small pieces of text every command prints the same way.

#include <cstdint>
#include <string>
#include <string_view>

namespace zaprix::cli {

// "5e3a": vendor and product IDs as the system's tools print them.
[[nodiscard]] std::string Hex4(std::uint16_t value);
// "0660": a node's mode.
[[nodiscard]] std::string Mode(std::uint32_t mode);
// ASCII letters in lower case; other bytes as they are.
[[nodiscard]] std::string Lower(std::string_view text);

// Text from a board (a serial, a product string) or from a file, made safe for a
// terminal: control characters, which could clear the screen, recolour the text or
// forge a line, are shown escaped (\x1b, \n), and so are bytes that are not UTF-8.
// A tab, which moves no text but its own, and everything else stay as they are.
[[nodiscard]] std::string Printable(std::string_view text);

}  // namespace zaprix::cli
