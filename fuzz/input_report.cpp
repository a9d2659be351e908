// What one read delivered, with the count and the board's report length as they come:
// the button bytes handed on lie inside the bytes delivered, in the newest whole
// report, and are never more than the sixteen the grid has.

#include "Check.h"
#include "protocol/InputReport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

using namespace zaprix::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Six bytes of lengths, then the buffer the read filled.
    if (size < 6) return 0;
    std::uint32_t bytesRead = 0;
    std::uint16_t reportLength = 0;
    std::memcpy(&bytesRead, data, 4);
    std::memcpy(&reportLength, data + 4, 2);
    const std::span<const std::uint8_t> buffer(data + 6, size - 6);

    const auto buttons = NewestButtonBytes(buffer, bytesRead, reportLength);
    const std::size_t delivered = std::min<std::size_t>(bytesRead, buffer.size());
    if (reportLength < 2 || delivered < reportLength) {
        FUZZ_CHECK(buttons.empty());
        return 0;
    }
    FUZZ_CHECK(buttons.size() == std::min<std::size_t>(ButtonBytes, reportLength - 1u));
    FUZZ_CHECK(buttons.data() == buffer.data() + (delivered - reportLength) + 1);
    FUZZ_CHECK(buttons.data() + buttons.size() <= buffer.data() + delivered);
    // Touch every byte, so a span past the delivered bytes is caught by the sanitizer.
    unsigned sum = 0;
    for (const std::uint8_t b : buttons) sum += b;
    FUZZ_CHECK(sum <= 255u * ButtonBytes);
    return 0;
}
