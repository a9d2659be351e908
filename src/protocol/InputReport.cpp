/*
 * Finds the last whole report by counting back from the end of the delivered bytes.
 */
#include "protocol/InputReport.h"

#include <algorithm>

namespace zaprix::protocol {

std::span<const std::uint8_t> NewestButtonBytes(std::span<const std::uint8_t> buffer, std::uint32_t bytesRead,
                                                std::uint16_t inputReportLength) {
    const std::size_t delivered = std::min<std::size_t>(bytesRead, buffer.size());
    const std::size_t length = inputReportLength;
    if (length < 2 || delivered < length) {
        return {};
    }
    const std::size_t offset = delivered - length;
    // With 51 bytes delivered and a length of 17, offset is 34 and bytes 35 to 50 are returned;
    // the added 1 skips the report ID.
    return buffer.subspan(offset + 1, std::min(ButtonBytes, length - 1));
}

}  // namespace zaprix::protocol
