/*
 * Checks the two decisions that make a device a board: vendor together with tag or product number,
 * and the tag text itself. Both are called with plain values, so no platform is involved.
 */
#include "device/BoardMatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zaprix::device {
namespace {

struct ProductCase {
    std::uint16_t vendor;
    std::uint16_t product;
    bool tagged;
    bool matches;
};

TEST(BoardMatch, VendorTagAndProductRanges) {
    // Each product range is probed at both ends and one step outside: 4416 and 4426 match, 4415
    // and 4427 do not. A tag makes up for product 1, but not for another vendor.
    const std::vector<ProductCase> cases = {
        {0x5E3A, 4415, false, false}, {0x5E3A, 4416, false, true}, {0x5E3A, 4426, false, true},
        {0x5E3A, 4427, false, false}, {0x5E3A, 4431, false, false}, {0x5E3A, 4432, false, true},
        {0x5E3A, 4442, false, true},  {0x5E3A, 4443, false, false}, {0x5E3A, 1, true, true},
        {0x5E3B, 4416, false, false}, {0x5E3B, 4416, true, false},  {0x0000, 4432, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesBoard(c.vendor, c.product, c.tagged), c.matches)
            << "vendor " << c.vendor << " product " << c.product << " tagged " << c.tagged;
    }
}

std::vector<std::uint8_t> Utf16(const std::u16string& s) {
    // Zero-filled, so a short string is followed by zero units. The string may have at most
    // StringBufferSize / 2 units.
    std::vector<std::uint8_t> out(StringBufferSize, 0);
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Low byte first: U+015A becomes 5A 01.
        out[2 * i] = static_cast<std::uint8_t>(s[i] & 0xFF);
        out[2 * i + 1] = static_cast<std::uint8_t>(s[i] >> 8);
    }
    return out;
}

TEST(BoardMatch, ModelTagComparesLowBytesOfTheFirstSixUnits) {
    EXPECT_TRUE(IsModelTag(Utf16(u"ZAPRIX")));
    EXPECT_TRUE(IsModelTag(Utf16(u"ZAPRIX-32 rev B")));
    // Other high bytes, same low bytes: U+015A is 'Z' | 0x100.
    EXPECT_TRUE(IsModelTag(Utf16(u"\u015A\u0141\u0150\u0152\u0149\u0158")));
    EXPECT_FALSE(IsModelTag(Utf16(u"ZAPRI")));
    EXPECT_FALSE(IsModelTag(Utf16(u"zaprix")));
    EXPECT_FALSE(IsModelTag(Utf16(u"XZAPRIX")));
    EXPECT_FALSE(IsModelTag(Utf16(u"")));
    EXPECT_FALSE(IsModelTag(std::vector<std::uint8_t>{'Z', 0, 'A', 0}));  // too short a buffer
}

}  // namespace
}  // namespace zaprix::device
