#pragma once
// How a board is told apart from every other HID interface on the machine.

#include <cstddef>
#include <cstdint>
#include <span>

namespace zaprix::device {

inline constexpr std::uint16_t BoardVendorId = 0x5E3A;
inline constexpr std::uint32_t ModelTagStringIndex = 42;
inline constexpr char ModelTag[] = "ZAPRIX";
// Older boards carry no model tag; their product IDs lie in these ranges.
inline constexpr std::uint16_t ProductRangeAFirst = 4416, ProductRangeALast = 4426;
inline constexpr std::uint16_t ProductRangeBFirst = 4432, ProductRangeBLast = 4442;
// A USB string descriptor carries at most 126 UTF-16 code units (its length is one
// byte, two of them its header): every string query is given room for all of them and
// the terminator, so no board's string is ever cut.
inline constexpr std::uint32_t StringQueryLength = 2 * (126 + 1);
inline constexpr std::size_t StringBufferSize = StringQueryLength;

// The tag compares the low bytes of the first six code units only: a longer string
// that begins with the tag matches, and the high bytes are not looked at.
[[nodiscard]] bool IsModelTag(std::span<const std::uint8_t> tagBuffer);

[[nodiscard]] bool InProductRanges(std::uint16_t productId);

// tagged: the model-tag query succeeded and its string begins with the tag.
[[nodiscard]] bool MatchesBoard(std::uint16_t vendorId, std::uint16_t productId, bool tagged);

}  // namespace zaprix::device
