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

}  // namespace zaprix::cli
