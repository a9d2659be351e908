#include "protocol/DeviceText.h"

#include <array>

namespace zaprix::protocol {

std::string DeviceText(std::span<const std::uint8_t> stringBuffer) {
    std::string text;
    for (std::size_t j = 0; j < stringBuffer.size() && stringBuffer[j] != 0; j += 2) {
        text.push_back(static_cast<char>(stringBuffer[j]));
    }
    return text;
}

char32_t CodePageCharacter(std::uint8_t byte) {
    // 0x80 to 0x9F differ from Latin-1; 0 marks the unassigned ones.
    static constexpr std::array<char16_t, 32> high = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (byte >= 0x80 && byte <= 0x9F) {
        const char16_t mapped = high[byte - 0x80];
        return mapped != 0 ? mapped : byte;
    }
    return byte;
}

std::string CodePageToUtf8(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const char32_t u = CodePageCharacter(static_cast<std::uint8_t>(c));
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

}  // namespace zaprix::protocol
