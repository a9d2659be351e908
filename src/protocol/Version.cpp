/*
 * Turns the packed version number into its label and decides from the same number which features
 * are offered.
 */
#include "protocol/Version.h"

#include <array>
#include <charconv>

namespace zaprix::protocol {

std::string VersionLabel(std::uint16_t versionNumber) {
    const unsigned major = versionNumber >> 8;
    const unsigned minor = versionNumber & 0xFFU;
    std::array<char, 2> hex{};
    // Two characters are enough for the largest minor, 0xFF; to_chars writes lower-case digits,
    // raised below.
    const auto end = std::to_chars(hex.data(), hex.data() + hex.size(), minor, 16).ptr;
    std::string label = std::to_string(major) + ".";
    for (const char* c = hex.data(); c != end; ++c) {
        label.push_back(*c >= 'a' ? static_cast<char>(*c - 'a' + 'A') : *c);
    }
    return label;
}

bool RotaryStartGate(std::uint16_t versionNumber) {
    // Comparing the whole number lets 0x0200 pass although its minor is 0.
    return versionNumber >= 0x0102;
}

bool SelfTestGate(std::uint16_t versionNumber) {
    return versionNumber >= 0x0103;
}

}  // namespace zaprix::protocol
