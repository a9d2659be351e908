// The bytes a string query left in its buffer, with or without a terminator: the
// text ends at the buffer's end at the latest, shows as valid UTF-8 with one
// character per byte, and the model-tag test reads only the buffer it is given.

#include "Check.h"
#include "device/BoardMatch.h"
#include "protocol/DeviceText.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

using namespace zaprix;

namespace {

// Decodes UTF-8, counting characters; -1 when it is not well formed.
long CountUtf8(const std::string& s) {
    long count = 0;
    for (std::size_t i = 0; i < s.size(); ++count) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 0;
        if (length == 0 || i + length > s.size()) return -1;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return -1;
        }
        i += length;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> buffer(data, size);
    const std::string text = protocol::DeviceText(buffer);
    FUZZ_CHECK(text.size() <= (size + 1) / 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        FUZZ_CHECK(text[i] != '\0');
        FUZZ_CHECK(static_cast<std::uint8_t>(text[i]) == data[2 * i]);
    }
    FUZZ_CHECK(CountUtf8(protocol::CodePageToUtf8(text)) == static_cast<long>(text.size()));

    const bool tagged = device::IsModelTag(buffer);
    if (tagged) FUZZ_CHECK(text.rfind(device::ModelTag, 0) == 0);
    return 0;
}
