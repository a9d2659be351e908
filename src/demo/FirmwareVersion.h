#pragma once
// The firmware version as a person types it in the simulator: the window's own label,
// major in decimal, a dot, minor in hexadecimal ("1.3", "1.10", "1.A").

#include <cstdint>
#include <optional>
#include <string_view>

namespace zaprix::demo {

// The version number the label stands for, or nothing when it is not one: the
// inverse of protocol::VersionLabel, with the minor's letters in either case.
[[nodiscard]] std::optional<std::uint16_t> ParseVersionLabel(std::string_view label);

}  // namespace zaprix::demo
