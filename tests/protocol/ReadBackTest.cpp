/*
 * Checks the decoding of the settings pages a board returns, and that what SettingWrite sends can
 * be read back. Byte 1 of a page names its kind, and DecodeGeneralPage and DecodeEncoderPage give
 * values only for their own kind. A decoded field is empty when the page is of another kind or
 * ends before the field, while -1 stands for a byte that is there but matches no list entry. The
 * StoredPages fixture plays the board, copying written frames into two pages that the decoders
 * then read.
 */
#include "protocol/FeatureFrame.h"
#include "protocol/ReadBack.h"
#include "protocol/SettingValues.h"

#include "Frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace zaprix::protocol {
namespace {

using test::ZeroFrame;

// A length below 2 makes ZeroFrame throw, as there is no byte 1 for the tag.
std::vector<std::uint8_t> GeneralPage(std::size_t length = 65) {
    return ZeroFrame(length, {{1, GeneralPageTag}});
}

std::vector<std::uint8_t> EncoderPage(std::size_t length = 65) {
    return ZeroFrame(length, {{1, EncoderPageTag}});
}

TEST(ReadBack, RequestFrameIsTheBoardsLength) {
    for (const std::uint16_t length : {std::uint16_t{4}, std::uint16_t{65}, std::uint16_t{100}}) {
        // Byte 3 is the last one set, so 4 is the shortest frame and 3 gives none.
        const auto frame = ReadSettingsRequestFrame(length);
        ASSERT_TRUE(frame.has_value()) << "length " << length;
        EXPECT_EQ(*frame, ZeroFrame(length, {{1, 0xE0}, {3, 0x05}})) << "length " << length;
    }
    for (const std::uint16_t length : {std::uint16_t{0}, std::uint16_t{3}}) {
        EXPECT_FALSE(ReadSettingsRequestFrame(length).has_value()) << "length " << length;
    }
}

TEST(ReadBack, PageKindFromByteOne) {
    struct Case {
        std::vector<std::uint8_t> page;
        PageKind kind;
    };
    // The tag counts at byte 1 only: {0x40} and {0x40, 0x00} hold it at byte 0 and are Other, as
    // is a page too short to have a byte 1.
    const std::vector<Case> cases = {
        {{0x00, 0x40}, PageKind::General}, {{0x00, 0x20}, PageKind::Encoder}, {{0x00, 0x60}, PageKind::Other},
        {{0x00, 0x00}, PageKind::Other},   {{0x40}, PageKind::Other},         {{}, PageKind::Other},
        {GeneralPage(), PageKind::General}, {{0x40, 0x00}, PageKind::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KindOf(c.page), c.kind) << "page of " << c.page.size() << " bytes";
    }
}

TEST(ReadBack, GeneralPagePulseWidth) {
    struct Case {
        std::uint8_t byte;
        int selection;
    };
    // The entry is the byte minus 1 for 1 to 25, so 6 gives entry 5; 0 and 26 lie just outside.
    for (const auto& c : std::vector<Case>{{6, 5}, {1, 0}, {25, 24}, {0, -1}, {26, -1}, {255, -1}}) {
        auto page = GeneralPage();
        page[2] = c.byte;
        EXPECT_EQ(DecodeGeneralPage(page).delaySelection, c.selection) << "byte 2 = " << int{c.byte};
    }
}

TEST(ReadBack, GeneralPageInvertBits) {
    auto page = GeneralPage();
    // Box b is bit b % 8 of byte 11 + b / 8. 0x81 in byte 12 sets boxes 8 and 15, and 0x80 in byte
    // 14 sets box 24 + 7 = 31.
    page[12] = 0x81;
    page[14] = 0x80;
    const auto values = DecodeGeneralPage(page);
    for (std::size_t box = 0; box < 32; ++box) {
        const bool ticked = box == 8 || box == 15 || box == 31;
        EXPECT_EQ(values.invert[box], ticked) << "box " << box;
    }
}

TEST(ReadBack, GeneralPageRotarySettings) {
    struct Case {
        std::uint8_t pulseByte;
        std::uint8_t startByte;
        bool pulse;
        int start;
    };
    // Only bit 0 of the pulse byte counts, so 0xFE is clear. Start bytes 255 and 0 both give entry
    // 0, and 33 is one past the last listed number.
    const std::vector<Case> cases = {
        {0xFE, 255, false, 0}, {0x01, 5, true, 5}, {0x00, 32, false, 32}, {0xFF, 0, true, 0}, {0x01, 33, true, -1},
    };
    for (const auto& c : cases) {
        auto page = GeneralPage();
        page[15] = c.pulseByte;
        page[16] = c.startByte;
        const auto values = DecodeGeneralPage(page);
        EXPECT_EQ(values.rotaryPulse, c.pulse) << "byte 15 = " << int{c.pulseByte};
        EXPECT_EQ(values.rotStartSelection, c.start) << "byte 16 = " << int{c.startByte};
    }
}

TEST(ReadBack, UnlistedValuesLeaveTheOtherFieldsDecoded) {
    auto page = GeneralPage();
    page[2] = 200;  // no pulse width entry
    page[11] = 0x01;
    page[15] = 0x01;
    page[16] = 100;  // no starting position entry
    // A byte with no entry must not end the decoding: bytes 11 and 15 still count after byte 2 has
    // given -1.
    const auto values = DecodeGeneralPage(page);
    EXPECT_EQ(values.delaySelection, -1);
    EXPECT_EQ(values.rotStartSelection, -1);
    EXPECT_EQ(values.invert[0], true);
    EXPECT_EQ(values.invert[1], false);
    EXPECT_EQ(values.rotaryPulse, true);
}

// A board with a short feature report gives pages that end before some fields.
TEST(ReadBack, ShortGeneralPageDecodesTheFieldsInsideOnly) {
    struct Case {
        std::size_t length;
        bool delay;
        std::size_t invertBoxes;
        bool pulse;
        bool start;
    };
    // A field needs a length above its byte index: delay is at byte 2, pulse at 15, start at 16.
    // Each invert byte from 11 to 14 adds eight boxes, so length 14 holds bytes 11 to 13 and thus
    // 24 boxes.
    const std::vector<Case> cases = {
        {2, false, 0, false, false},  {3, true, 0, false, false},   {11, true, 0, false, false},
        {12, true, 8, false, false},  {14, true, 24, false, false}, {15, true, 32, false, false},
        {16, true, 32, true, false},  {17, true, 32, true, true},
    };
    for (const auto& c : cases) {
        // Every byte 0xFF (byte 16: "Auto"), so a field that is present also shows its value.
        std::vector<std::uint8_t> page(c.length, 0xFF);
        page[1] = GeneralPageTag;
        // 0xFF is no pulse width entry and would give -1, so a listed byte replaces it where the
        // page reaches byte 2.
        if (c.length > 2) {
            page[2] = 6;
        }
        const auto values = DecodeGeneralPage(page);
        // An absent field must be nullopt rather than -1, so that a short page and an unlisted
        // byte stay distinct.
        EXPECT_EQ(values.delaySelection, c.delay ? std::optional<int>{5} : std::nullopt) << "length " << c.length;
        for (std::size_t box = 0; box < 32; ++box) {
            EXPECT_EQ(values.invert[box], box < c.invertBoxes ? std::optional<bool>{true} : std::nullopt)
                << "length " << c.length << ", box " << box;
        }
        EXPECT_EQ(values.rotaryPulse, c.pulse ? std::optional<bool>{true} : std::nullopt) << "length " << c.length;
        EXPECT_EQ(values.rotStartSelection, c.start ? std::optional<int>{0} : std::nullopt) << "length " << c.length;
    }
}

TEST(ReadBack, EncoderPageModes) {
    struct Case {
        std::uint8_t byte;
        int selection;
    };
    // The highest set bit among bits 1 to 3 picks the entry: 0x0E has all three and gives 3, while
    // 0x01 and 0x10 have none of them and give 0.
    for (const auto& c : std::vector<Case>{{0x0E, 3}, {0x06, 2}, {0x02, 1}, {0x01, 0}, {0x10, 0}, {0x00, 0}}) {
        auto page = EncoderPage();
        page[2] = c.byte;
        EXPECT_EQ(DecodeEncoderPage(page).modeSelection[0], c.selection) << "byte 2 = " << int{c.byte};
    }
}

TEST(ReadBack, EncoderNIsByteTwoNAndOddBytesAreIgnored) {
    auto page = EncoderPage();
    // 0xFF would decode as entry 3, so an odd byte taken for a mode shows up.
    for (std::size_t i = 3; i < page.size(); i += 2) {
        page[i] = 0xFF;
    }
    page[4] = 0x04;   // Enc2
    page[32] = 0x08;  // Enc16
    const auto values = DecodeEncoderPage(page);
    for (std::size_t n = 1; n <= 16; ++n) {
        // 0x04 gives entry 2 and 0x08 gives entry 3; the even bytes left at 0 give entry 0.
        const int expected = n == 2 ? 2 : n == 16 ? 3 : 0;
        EXPECT_EQ(values.modeSelection[n - 1], expected) << "encoder " << n;
    }
}

TEST(ReadBack, ShortEncoderPageDecodesTheEncodersInsideOnly) {
    struct Case {
        std::size_t length;
        std::size_t encoders;
    };
    // Encoder n is present when the length exceeds 2n: a page of 32 ends at byte 31 and holds 15
    // encoders, and 33 adds byte 32 for the last one.
    for (const auto& c : std::vector<Case>{{2, 0}, {3, 1}, {4, 1}, {5, 2}, {32, 15}, {33, 16}}) {
        std::vector<std::uint8_t> page(c.length, 0x02);
        page[1] = EncoderPageTag;
        const auto values = DecodeEncoderPage(page);
        for (std::size_t n = 1; n <= 16; ++n) {
            EXPECT_EQ(values.modeSelection[n - 1], n <= c.encoders ? std::optional<int>{1} : std::nullopt)
                << "length " << c.length << ", encoder " << n;
        }
    }
}

TEST(ReadBack, PagesOfAnotherKindDecodeToNothing) {
    std::vector<std::vector<std::uint8_t>> pages = {EncoderPage(), ZeroFrame(65, {{1, 0x60}}), ZeroFrame(65), {0x40}, {}};
    for (auto& page : pages) {
        if (page.size() > 2) {
            // In a general page 0x0F would give values, such as pulse width entry 14, so decoding
            // without the tag check would be caught.
            std::fill(page.begin() + 2, page.end(), 0x0F);
        }
        const auto general = DecodeGeneralPage(page);
        EXPECT_FALSE(general.delaySelection.has_value());
        EXPECT_FALSE(general.rotStartSelection.has_value());
        EXPECT_FALSE(general.rotaryPulse.has_value());
        for (const auto& box : general.invert) {
            EXPECT_FALSE(box.has_value());
        }
    }
    // The zero mode bytes would decode to entry 0, which still differs from the empty result
    // expected here.
    for (const auto& page : {GeneralPage(), ZeroFrame(65, {{1, 0x60}})}) {
        for (const auto& mode : DecodeEncoderPage(page).modeSelection) {
            EXPECT_FALSE(mode.has_value());
        }
    }
}

// The board keeps each written value in the page that carries its command, at byte
// command - tag + 2. Every entry of every setting, written and then read back, must come
// back as the same entry.
class StoredPages : public ::testing::Test {
protected:
    // Returns void because gtest's ASSERT macros need it; a failed one ends this call, not the
    // test that made it.
    void Apply(std::uint8_t command, std::uint8_t value) {
        const auto frame = SettingWrite(65, command, value);
        ASSERT_TRUE(frame.has_value());
        const std::uint8_t written = (*frame)[2];
        // Encoder commands end at 0x3E, below GeneralPageTag, so one comparison picks the page.
        auto& page = written >= GeneralPageTag ? general : encoder;
        // Command 0x28 (Enc5) lands at 0x28 - 0x20 + 2 = 10, and SetRotaryStart at 0x4E - 0x40 + 2
        // = 16. A byte outside the page makes at() throw.
        page.at(written - page[1] + 2) = (*frame)[3];
    }

    // gtest makes a new fixture for each test, so both pages start with zero settings; within a
    // test the writes accumulate.
    std::vector<std::uint8_t> general = GeneralPage();
    std::vector<std::uint8_t> encoder = EncoderPage();
};

TEST_F(StoredPages, EveryListEntryRoundTrips) {
    for (int k = 0; k < static_cast<int>(EncoderModeTexts.size()); ++k) {
        for (int n = 1; n <= 16; ++n) {
            Apply(SetEncoderMode(n), EncoderModeValue(k));
        }
        const auto values = DecodeEncoderPage(encoder);
        for (std::size_t n = 0; n < 16; ++n) {
            EXPECT_EQ(values.modeSelection[n], k) << "encoder " << n + 1 << ", entry " << k;
        }
    }
    for (int k = 0; k < PulseWidthEntries; ++k) {
        Apply(SetPulseWidth, PulseWidthValue(k));
        EXPECT_EQ(DecodeGeneralPage(general).delaySelection, k) << "pulse width entry " << k;
    }
    for (int k = 0; k < RotaryStartEntries; ++k) {
        Apply(SetRotaryStart, RotaryStartValue(k));
        EXPECT_EQ(DecodeGeneralPage(general).rotStartSelection, k) << "rotary start entry " << k;
    }
    // Ticked goes first: the page starts at 0, so clear on its own would pass even if nothing were
    // written.
    for (const bool ticked : {true, false}) {
        Apply(SetRotaryPulse, RotaryPulseValue(ticked));
        EXPECT_EQ(DecodeGeneralPage(general).rotaryPulse, ticked);
    }
}

TEST_F(StoredPages, EveryInvertBoxRoundTrips) {
    for (std::size_t box = 0; box < 32; ++box) {
        std::array<bool, 32> ticked{};
        ticked[box] = true;
        const auto bytes = InvertBytes(ticked);
        // All four bytes are written for each box, which clears the previous one: byte 11 holds
        // 0x80 after box 7, until the writes for box 8 put 0x00 there.
        for (std::size_t j = 0; j < 4; ++j) {
            Apply(static_cast<std::uint8_t>(SetInvertMaskFirst + j), bytes[j]);
        }
        const auto values = DecodeGeneralPage(general);
        // Looking at all 32 boxes also catches a bit that lands on a second box.
        for (std::size_t other = 0; other < 32; ++other) {
            EXPECT_EQ(values.invert[other], other == box) << "ticked box " << box << ", box " << other;
        }
    }
}

}  // namespace
}  // namespace zaprix::protocol
