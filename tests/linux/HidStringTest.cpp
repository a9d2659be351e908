/*
 * Checks the text conversions behind the Linux string queries: UTF-8 to UTF-16, copying into a
 * caller's byte buffer, decoding a USB string descriptor, and cutting a serial to the kernel's
 * field. Most are tables of input and exact result, broken input included. One test chains
 * decoding, copying and DeviceText, following the board's strings from descriptor bytes to text.
 * All input is built in memory, so no device or sysfs tree is needed.
 */
#include "BoardStrings.h"
#include "device/BoardMatch.h"
#include "device/linux/HidString.h"
#include "device/linux/UsbStringDescriptor.h"
#include "protocol/DeviceText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zaprix::device::linux_hid {
namespace {

// The name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores.
struct Utf8Case {
    std::string name;
    std::string utf8;
    std::u16string utf16;
};

class Utf8Table : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Table, Decodes) { EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16); }

// A broken sequence gives one U+FFFD as a whole, not one per byte: C0 AF and F4 90 80 80 each give
// a single one. A valid character after it survives, as the A after C3 does. Some literals are
// split because a hex escape would otherwise take a following "b" or "5" as another digit.
INSTANTIATE_TEST_SUITE_P(
    Strings, Utf8Table,
    ::testing::Values(Utf8Case{"Ascii", "ZX-0042", u"ZX-0042"}, Utf8Case{"TwoByte", "Gr\xC3\xBC\xC3\x9F", u"Gr\u00FC\u00DF"},
                      Utf8Case{"ThreeByte", "\xE2\x82\xAC" "5", u"\u20AC5"},
                      Utf8Case{"FourByteIsSurrogatePair", "\xF0\x9F\x8E\xAE", u"\U0001F3AE"},
                      Utf8Case{"StrayContinuation", "a\x80" "b", u"a\uFFFDb"},
                      Utf8Case{"TruncatedAtEnd", "a\xE2\x82", u"a\uFFFD"},
                      Utf8Case{"BrokenSequenceKeepsNextChar", "\xC3" "A", u"\uFFFDA"},
                      Utf8Case{"Overlong", "\xC0\xAF", u"\uFFFD"},
                      Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD"},
                      Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", u"\uFFFD"}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

// bufferLength counts bytes, not UTF-16 units, and must not exceed the 8 bytes the test allocates.
struct CopyCase {
    std::string name;
    std::u16string text;
    std::uint32_t bufferLength;
    std::vector<std::uint8_t> expected;  // the whole 8-byte buffer afterwards, 0xAA untouched
};

class CopyTable : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyTable, LikeTheWindowsStringQueries) {
    const CopyCase& c = GetParam();
    // The 0xAA fill tells a written zero terminator from a byte that was never touched.
    std::vector<std::uint8_t> buffer(8, 0xAA);
    // Success is expected even when the text is cut or the length is zero, so a caller can't
    // detect truncation from the result.
    EXPECT_NE(CopyHidString(c.text, buffer.data(), c.bufferLength), 0);
    EXPECT_EQ(buffer, c.expected);
}

// Only whole units are copied, and the terminator only if it fits. "AB" in 8 bytes takes four for
// text and two for the terminator, leaving two untouched; "ABC" in 6 has no room for one; a length
// of 5 holds two units and leaves the fifth byte alone.
INSTANTIATE_TEST_SUITE_P(
    Buffers, CopyTable,
    ::testing::Values(
        CopyCase{"FitsWithTerminator", u"AB", 8, {'A', 0, 'B', 0, 0, 0, 0xAA, 0xAA}},
        CopyCase{"FillsExactlyNoTerminator", u"ABC", 6, {'A', 0, 'B', 0, 'C', 0, 0xAA, 0xAA}},
        CopyCase{"Truncated", u"ABCDE", 4, {'A', 0, 'B', 0, 0xAA, 0xAA, 0xAA, 0xAA}},
        CopyCase{"OddLengthLeavesHalfUnit", u"ABCD", 5, {'A', 0, 'B', 0, 0xAA, 0xAA, 0xAA, 0xAA}},
        CopyCase{"HighByteKept", u"\u20AC", 8, {0xAC, 0x20, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA}},
        CopyCase{"EmptyString", u"", 8, {0, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
        CopyCase{"ZeroLength", u"AB", 0, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return info.param.name; });

TEST(StringDescriptor, Decoding) {
    using Bytes = std::vector<std::uint8_t>;
    // bLength counts its own two header bytes: 2 + 6 letters x 2 = 14.
    EXPECT_EQ(DecodeStringDescriptor(Bytes{14, 3, 'Z', 0, 'A', 0, 'P', 0, 'R', 0, 'I', 0, 'X', 0}),
              std::u16string(u"ZAPRIX"));
    // A bare header is a valid empty string, unlike the cases below that give no value.
    EXPECT_EQ(DecodeStringDescriptor(Bytes{2, 3}), std::u16string());
    // bLength beyond what arrived: only the bytes that came are read.
    EXPECT_EQ(DecodeStringDescriptor(Bytes{40, 3, 'Z', 0, 'A'}), std::u16string(u"Z"));
    // bLength shorter than the transfer: the rest is not part of the string.
    EXPECT_EQ(DecodeStringDescriptor(Bytes{4, 3, 'Z', 0, 'A', 0}), std::u16string(u"Z"));
    EXPECT_FALSE(DecodeStringDescriptor(Bytes{14, 2, 'Z', 0}).has_value());  // not a string descriptor
    // One byte is less than a header, and a bLength of 0 does not even cover the header, so
    // neither is a string.
    EXPECT_FALSE(DecodeStringDescriptor(Bytes{3}).has_value());
    EXPECT_FALSE(DecodeStringDescriptor(Bytes{0, 3, 'Z', 0}).has_value());
}

// Each kind of board string as usbfs hands its descriptor over, through a string
// query's buffer of the program's length, to the text listed.
TEST(StringDescriptor, BoardStringsWholeThroughTheQueryBuffer) {
    for (const auto& s : test::BoardStrings()) {
        SCOPED_TRACE(s.name);
        // bLength is a single byte, so a string may have at most 126 units (2 + 2 x 126 = 254);
        // one more would wrap to 0.
        std::vector<std::uint8_t> descriptor{static_cast<std::uint8_t>(2 + 2 * s.units.size()), 3};
        for (const char16_t unit : s.units) {
            // Units go low byte first: U+20AC is sent as AC 20.
            descriptor.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            descriptor.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        const auto units = DecodeStringDescriptor(descriptor);
        ASSERT_TRUE(units.has_value());
        EXPECT_EQ(*units, s.units);
        // Zeroed first, since CopyHidString leaves the bytes behind its text and terminator as
        // they were.
        std::array<std::uint8_t, StringBufferSize> buffer{};
        ASSERT_NE(CopyHidString(*units, buffer.data(), StringQueryLength), 0);
        EXPECT_EQ(protocol::DeviceText(buffer), s.text);
    }
}

// The euro sign takes three bytes in UTF-8, so 21 of them are exactly 63 bytes and a 22nd would
// need 66.
std::string Euros(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "\u20AC";
    return text;
}

// What the kernel's 64-byte uniq field keeps of a serial's UTF-8.
TEST(KernelUniq, CutAtSixtyThreeBytesLeavingOutWhatDoesNotFit) {
    struct Case {
        const char* name;
        std::string whole, uniq;
    };
    // In the last case 61 letters and the euro would need 64 bytes, while B and C bring it to
    // exactly 63. Cutting at the first misfit would lose them.
    const Case cases[] = {
        {"short, whole", "ZX-\u20AC-1", "ZX-\u20AC-1"},
        {"sixty-three bytes, whole", std::string(63, 'A'), std::string(63, 'A')},
        {"longer, cut", std::string(126, 'A'), std::string(63, 'A')},
        {"twenty-one euros fill it", Euros(22), Euros(21)},
        // Two bytes left: the euro is left out, the letter after it still fits.
        {"a character that does not fit is left out", std::string(61, 'A') + "\u20AC" + "BC",
         std::string(61, 'A') + "BC"},
    };
    for (const Case& c : cases) EXPECT_EQ(KernelUniq(c.whole), c.uniq) << c.name;
}

}  // namespace
}  // namespace zaprix::device::linux_hid
