/*
 * Decides from IDs and tag bytes already read whether an interface is a board; nothing here calls
 * the device.
 */
#include "device/BoardMatch.h"

namespace zaprix::device {

bool IsModelTag(std::span<const std::uint8_t> tagBuffer) {
    constexpr std::size_t tagLength = sizeof(ModelTag) - 1;
    // Six letters at two bytes each need 12 bytes; a shorter buffer is no match, never an
    // overread.
    if (tagBuffer.size() < 2 * tagLength) return false;
    for (std::size_t i = 0; i < tagLength; ++i) {
        if (tagBuffer[2 * i] != static_cast<std::uint8_t>(ModelTag[i])) return false;
    }
    return true;
}

bool InProductRanges(std::uint16_t productId) {
    return (productId >= ProductRangeAFirst && productId <= ProductRangeALast) ||
           (productId >= ProductRangeBFirst && productId <= ProductRangeBLast);
}

bool MatchesBoard(std::uint16_t vendorId, std::uint16_t productId, bool tagged) {
    if (vendorId != BoardVendorId) return false;
    // Product 4430 lies between the ranges, so it passes only when tagged.
    return tagged || InProductRanges(productId);
}

}  // namespace zaprix::device
