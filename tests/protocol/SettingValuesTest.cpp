/*
 * Checks the mappings between list positions, setting bytes and list texts. Encoder mode, pulse
 * width and rotary start are tested towards the byte and back, then list entries are sent through
 * both directions in turn. That round trip starts from the entry, because several bytes can share
 * one: 0 and 255 both read as rotary start entry 0. A position outside the list gives a fallback
 * byte, while an unlisted pulse width or rotary start byte gives -1. The 32 invert boxes are
 * packed into four bytes and tested bit by bit.
 */
#include "protocol/SettingValues.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace zaprix::protocol {
namespace {

struct PositionCase {
    int position;
    std::uint8_t value;
};

struct ByteCase {
    std::uint8_t value;
    int entry;
};

// Positions 1 to 3 give 2 to the power of the position, so 3 gives 8. INT_MIN and INT_MAX are no
// valid shift counts, so the range has to be settled before any shift.
TEST(SettingValues, EncoderModeFromPosition) {
    // Never 2 to the power 0 for "off", and no ratio for a position the list lacks.
    const std::vector<PositionCase> cases = {
        {0, 0}, {1, 2}, {2, 4}, {3, 8}, {-1, 0}, {4, 0}, {7, 0}, {8, 0}, {INT_MIN, 0}, {INT_MAX, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncoderModeValue(c.position), c.value) << "position " << c.position;
    }
}

TEST(SettingValues, EncoderModeEntryFromHighestRatioBit) {
    // Only bits 1 to 3 count and the highest wins: 0x0A has bits 3 and 1 and gives 3, while 0xF1
    // has none of the three and gives 0.
    const std::vector<ByteCase> cases = {
        {0x0E, 3}, {0x06, 2}, {0x02, 1}, {0x01, 0}, {0x10, 0}, {0x00, 0},
        {0x08, 3}, {0x0A, 3}, {0x04, 2}, {0xFF, 3}, {0xF1, 0}, {0x03, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncoderModeEntry(c.value), c.entry) << "mode byte " << int{c.value};
    }
}

TEST(SettingValues, PulseWidthBothWays) {
    // The byte is position + 1, so 24 gives 25. That leaves 0 for positions outside the list, and
    // it reads back as -1, not as entry 0.
    const std::vector<PositionCase> toByte = {
        {0, 1}, {5, 6}, {24, 25}, {-1, 0}, {25, 0}, {-2, 0}, {INT_MAX, 0},
    };
    for (const auto& c : toByte) {
        EXPECT_EQ(PulseWidthValue(c.position), c.value) << "position " << c.position;
    }
    const std::vector<ByteCase> toEntry = {
        {1, 0}, {6, 5}, {25, 24}, {0, -1}, {26, -1}, {255, -1},
    };
    for (const auto& c : toEntry) {
        EXPECT_EQ(PulseWidthEntry(c.value), c.entry) << "byte " << int{c.value};
    }
}

TEST(SettingValues, RotaryStartBothWays) {
    // Positions 1 to 32 are their own byte. Auto is 255 instead, which is also the fallback for a
    // position outside the list.
    const std::vector<PositionCase> toByte = {
        {0, 255}, {1, 1}, {5, 5}, {32, 32}, {-1, 255}, {33, 255}, {INT_MIN, 255},
    };
    for (const auto& c : toByte) {
        EXPECT_EQ(RotaryStartValue(c.position), c.value) << "position " << c.position;
    }
    // 33, 100 and 254 sample the gap between the last number and Auto's 255.
    const std::vector<ByteCase> toEntry = {
        {255, 0}, {0, 0}, {1, 1}, {5, 5}, {32, 32}, {33, -1}, {100, -1}, {254, -1},
    };
    for (const auto& c : toEntry) {
        EXPECT_EQ(RotaryStartEntry(c.value), c.entry) << "byte " << int{c.value};
    }
}

TEST(SettingValues, EveryEntryReadsBackAsItself) {
    // The cast makes the count signed, like the int position k.
    for (int k = 0; k < static_cast<int>(EncoderModeTexts.size()); ++k) {
        EXPECT_EQ(EncoderModeEntry(EncoderModeValue(k)), k) << "encoder entry " << k;
    }
    for (int k = 0; k < PulseWidthEntries; ++k) {
        EXPECT_EQ(PulseWidthEntry(PulseWidthValue(k)), k) << "pulse width entry " << k;
    }
    for (int k = 0; k < RotaryStartEntries; ++k) {
        EXPECT_EQ(RotaryStartEntry(RotaryStartValue(k)), k) << "rotary start entry " << k;
    }
    for (const bool ticked : {false, true}) {
        EXPECT_EQ(RotaryPulseTicked(RotaryPulseValue(ticked)), ticked);
    }
}

TEST(SettingValues, InvertBitsFollowTheBoxes) {
    struct Case {
        const char* what;
        std::vector<int> boxes;
        std::array<std::uint8_t, 4> bytes;
    };
    // Box b is bit b % 8 of byte b / 8: box 15 is bit 7 of byte 1, and with box 8 at bit 0 that
    // byte is 0x81.
    const std::vector<Case> cases = {
        {"none", {}, {0x00, 0x00, 0x00, 0x00}},
        {"box 9 (B10)", {9}, {0x00, 0x02, 0x00, 0x00}},
        {"box 0 (B1)", {0}, {0x01, 0x00, 0x00, 0x00}},
        {"box 31 (B32)", {31}, {0x00, 0x00, 0x00, 0x80}},
        {"boxes 8 and 15", {8, 15}, {0x00, 0x81, 0x00, 0x00}},
        {"first of each byte", {0, 8, 16, 24}, {0x01, 0x01, 0x01, 0x01}},
    };
    for (const auto& c : cases) {
        std::array<bool, 32> ticked{};
        for (const int box : c.boxes) {
            ticked[static_cast<std::size_t>(box)] = true;
        }
        const auto bytes = InvertBytes(ticked);
        EXPECT_EQ(bytes, c.bytes) << c.what;
        // Asks about all 32 boxes, so a bit read for the wrong box fails as well as a missing one.
        for (int box = 0; box < 32; ++box) {
            EXPECT_EQ(InvertTicked(bytes, box), ticked[static_cast<std::size_t>(box)]) << c.what << ", box " << box;
        }
    }
    // Full bytes show that setting one bit keeps those already set in the same byte.
    std::array<bool, 32> all{};
    all.fill(true);
    EXPECT_EQ(InvertBytes(all), (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(SettingValues, InvertTickedOutsideTheBoxesIsClear) {
    // With all bits set, an index that wrapped round to a box, such as 33 to box 1, would read as
    // ticked.
    const std::array<std::uint8_t, 4> all{0xFF, 0xFF, 0xFF, 0xFF};
    for (const int box : {-1, 32, 33, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(InvertTicked(all, box)) << "box " << box;
    }
}

TEST(SettingValues, RotaryPulseIsBitZeroOnly) {
    // 0xFE has every bit but bit 0, so a test for a nonzero byte would fail here.
    EXPECT_FALSE(RotaryPulseTicked(0xFE));
    EXPECT_TRUE(RotaryPulseTicked(0x01));
    EXPECT_TRUE(RotaryPulseTicked(0xFF));
    EXPECT_FALSE(RotaryPulseTicked(0x00));
}

TEST(SettingValues, ListTexts) {
    struct Case {
        int position;
        const char* pulseWidth;
        const char* rotaryStart;
    };
    // The pulse width is 8 * (position + 1) ms, so 5 gives 48. The lists end at 24 and 32, and a
    // position past the end or below 0 gives an empty text.
    const std::vector<Case> cases = {
        {0, "8 ms", "Auto"}, {1, "16 ms", "2"}, {5, "48 ms", "6"},   {24, "200 ms", "25"},
        {25, "", "26"},      {32, "", "33"},    {33, "", ""},        {-1, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PulseWidthText(c.position), c.pulseWidth) << "position " << c.position;
        EXPECT_EQ(RotaryStartText(c.position), c.rotaryStart) << "position " << c.position;
    }
    // The defaults are list positions, not setting bytes or milliseconds, so they can go straight
    // to the text functions.
    EXPECT_EQ(PulseWidthText(PulseWidthDefault), "48 ms");
    EXPECT_EQ(RotaryStartText(RotaryStartDefault), "Auto");
    EXPECT_EQ(PulseWidthText(PulseWidthEntries - 1), "200 ms");
    EXPECT_EQ(RotaryStartText(RotaryStartEntries - 1), "33");
}

}  // namespace
}  // namespace zaprix::protocol
