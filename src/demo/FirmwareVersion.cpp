/*
 * Turns a typed version label into a 16-bit number, or into nothing when either side of the dot is
 * malformed.
 */
#include "demo/FirmwareVersion.h"

#include <charconv>

namespace zaprix::demo {

namespace {

// A number of one to `maxDigits` digits in `base`, at most 255, and nothing else.
std::optional<unsigned> ParseByte(std::string_view text, int base, std::size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops without an error at the first foreign character, so "3x" is caught by the
    // end test alone; three decimal digits can exceed 255, hence the limit.
    if (error != std::errc{} || end != text.data() + text.size() || value > 0xFF) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::uint16_t> ParseVersionLabel(std::string_view label) {
    const auto dot = label.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto major = ParseByte(label.substr(0, dot), 10, 3);
    const auto minor = ParseByte(label.substr(dot + 1), 16, 2);
    if (!major || !minor) return std::nullopt;
    // "1.10" has a hexadecimal minor and gives 0x0110, not 0x010A.
    return static_cast<std::uint16_t>(*major << 8 | *minor);
}

}  // namespace zaprix::demo
