/*
 * Walks the buffer one UTF-16LE unit at a time, joins surrogate pairs into one code point and
 * appends each code point as UTF-8.
 */
#include "protocol/DeviceText.h"

namespace zaprix::protocol {

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Expects no surrogate: the caller has already joined or replaced them, so the three-byte branch
// never emits one. U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::string DeviceText(std::span<const std::uint8_t> stringBuffer) {
    const std::size_t count = stringBuffer.size() / 2;
    const auto unit = [&stringBuffer](std::size_t i) {
        return static_cast<char16_t>(stringBuffer[2 * i] | (stringBuffer[2 * i + 1] << 8));
    };
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t u = unit(i);
        if (u == 0) break;
        // The bound is tested before unit(i + 1) is read, so a high surrogate in the last unit
        // counts as unpaired and nothing past the buffer is touched.
        if (IsHighSurrogate(u) && i + 1 < count && IsLowSurrogate(unit(i + 1))) {
            // Stepping i here keeps the low half from being met again as unpaired. D83D DE00 gives
            // 0x10000 + 0xF400 + 0x200 = U+1F600.
            const char16_t low = unit(++i);
            AppendUtf8(text, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            AppendUtf8(text, Replacement);
        } else {
            AppendUtf8(text, u);
        }
    }
    return text;
}

}  // namespace zaprix::protocol
