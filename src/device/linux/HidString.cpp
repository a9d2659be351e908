/*
 * Turns UTF-8 text into UTF-16, cuts UTF-8 text to the length the kernel would keep, and lays
 * UTF-16 out as little-endian bytes in a caller's buffer. The functions share no state and need no
 * order of calls. Bad input never fails: decoding puts a replacement character in its place, and
 * copying cuts what does not fit.
 */
#include "device/linux/HidString.h"

#include <algorithm>
#include <cstddef>

namespace zaprix::device::linux_hid {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// The caller has already ruled out surrogates and values past U+10FFFF. U+1F600 leaves 0xF600
// after the subtraction, giving the pair D83D DE00.
void AppendCodePoint(std::u16string& out, char32_t c) {
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t extra = 0;
        char32_t c = 0;
        // The smallest value that needs this many bytes: C0 80 decodes to 0, below 0x80, and is
        // refused.
        char32_t least = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        } else {
            out.push_back(static_cast<char16_t>(Replacement));
            ++i;
            continue;
        }
        // Counts the lead byte too, and stops at the byte that breaks the sequence, which is then
        // read as a new lead: E2 41 gives U+FFFD, then "A".
        std::size_t taken = 1;
        bool valid = true;
        for (; taken <= extra; ++taken) {
            if (i + taken >= utf8.size()) {
                valid = false;
                break;
            }
            const auto next = static_cast<unsigned char>(utf8[i + taken]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        if (!valid || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(static_cast<char16_t>(Replacement));
            i += taken;  // the bytes that looked like part of the sequence
            continue;
        }
        AppendCodePoint(out, c);
        i += taken;
    }
    return out;
}

std::string KernelUniq(std::string_view whole) {
    std::string uniq;
    std::size_t room = KernelUniqBytes;
    for (std::size_t i = 0; i < whole.size() && room > 0;) {
        const auto lead = static_cast<unsigned char>(whole[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        const std::size_t taken = std::min(length, whole.size() - i);
        // No break here: after 62 ASCII bytes a two-byte character is skipped, yet a following "a"
        // still fills byte 63.
        if (taken <= room) {
            uniq.append(whole.substr(i, taken));
            room -= taken;
        }
        i += taken;
    }
    return uniq;
}

Result CopyHidString(std::u16string_view text, void* buffer, std::uint32_t bufferLength) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    // An odd last byte is never used: 5 bytes hold two units, and a two-unit text then gets no
    // terminator.
    const std::size_t room = bufferLength / 2;
    std::size_t n = 0;
    for (; n < text.size() && n < room; ++n) {
        out[2 * n] = static_cast<std::uint8_t>(text[n] & 0xFF);
        out[2 * n + 1] = static_cast<std::uint8_t>(text[n] >> 8);
    }
    if (n < room) {
        out[2 * n] = 0;
        out[2 * n + 1] = 0;
    }
    return 1;
}

}  // namespace zaprix::device::linux_hid
