// The bytes a string query left in its buffer, with or without a terminator, with
// surrogates in or out of their pairs: the text ends at the first zero code unit or
// the buffer's end, is always well-formed UTF-8 (a broken surrogate is U+FFFD), keeps
// every other code unit, and the model-tag test reads only the buffer it is given.

#include "Check.h"
#include "device/BoardMatch.h"
#include "protocol/DeviceText.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

using namespace zaprix;

namespace {

// The code points of well-formed UTF-8 (no overlong form, no surrogate, nothing past
// U+10FFFF, no NUL), as UTF-16 code units; nothing when it is not well formed.
std::optional<std::u16string> StrictUtf8(const std::string& s) {
    std::u16string units;
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > s.size()) return std::nullopt;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c == 0 || c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        if (c >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
        i += length;
    }
    return units;
}

bool IsSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> buffer(data, size);
    const std::string text = protocol::DeviceText(buffer);
    const auto decoded = StrictUtf8(text);
    FUZZ_CHECK(decoded.has_value());

    // The buffer's code units up to the first zero one.
    std::u16string units;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0) break;
        units.push_back(unit);
    }
    // Unit for unit, except that a surrogate out of its pair became U+FFFD.
    FUZZ_CHECK(decoded->size() == units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t got = (*decoded)[i];
        if (got == units[i]) continue;
        FUZZ_CHECK(got == 0xFFFD && IsSurrogate(units[i]));
    }

    // Within its buffer, whatever its length: the sanitizer sees a read past it.
    (void)device::IsModelTag(buffer);
    return 0;
}
