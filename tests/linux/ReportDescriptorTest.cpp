#include "BoardDescriptor.h"
#include "device/linux/ReportDescriptor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zaprix::device::linux_hid {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes BoardDescriptor(test::BoardReportDescriptor.begin(), test::BoardReportDescriptor.end());

struct Case {
    std::string name;
    Bytes descriptor;
    std::uint16_t input, output, feature;
    bool numbered;
    bool complete;
};

class ReportLengthsTable : public ::testing::TestWithParam<Case> {};

TEST_P(ReportLengthsTable, AsWindowsStatesThem) {
    const Case& c = GetParam();
    const ReportLengths got = ParseReportDescriptor(c.descriptor);
    EXPECT_EQ(got.input, c.input);
    EXPECT_EQ(got.output, c.output);
    EXPECT_EQ(got.feature, c.feature);
    EXPECT_EQ(got.numbered, c.numbered);
    EXPECT_EQ(got.complete, c.complete);
}

Bytes WithTail(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, ReportLengthsTable,
    ::testing::Values(
        Case{"Board", BoardDescriptor, 17, 0, 65, false, true},
        Case{"Empty", {}, 0, 0, 0, false, true},
        // Boot mouse: 3 button bits, 5 constant padding bits, X and Y: padding counts.
        Case{"MouseWithPadding",
             {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x75, 0x01, 0x95, 0x03,
              0x81, 0x02, 0x75, 0x05, 0x95, 0x01, 0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x75, 0x08,
              0x95, 0x02, 0x81, 0x06, 0xC0},
             4, 0, 0, false, true},
        // Report 1 has 2 input bytes, report 2 has 5 and a 3-byte output: the longest of
        // each kind plus the ID byte; a kind's reports are not added across IDs.
        Case{"NumberedLongestWins",
             {0x85, 0x01, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0x85, 0x02, 0x95, 0x05, 0x81, 0x02, 0x95, 0x03,
              0x91, 0x02},
             6, 4, 0, true, true},
        // 12 bits round up to 2 bytes.
        Case{"BitsRoundUp", {0x75, 0x04, 0x95, 0x03, 0x81, 0x02}, 3, 0, 0, false, true},
        // Push saves report size 8; 16-bit items in between; pop brings 8 back.
        Case{"PushPopRestores",
             {0x75, 0x08, 0x95, 0x01, 0xA4, 0x75, 0x10, 0x81, 0x02, 0xB4, 0x81, 0x02}, 4, 0, 0, false, true},
        Case{"PopWithoutPushStops", {0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0xB4, 0x81, 0x02}, 3, 0, 0, false, false},
        Case{"PushOverflowStops", WithTail(Bytes(17, 0xA4), {0x75, 0x08, 0x95, 0x01, 0x81, 0x02}), 0, 0, 0, false,
             false},
        // A long item (tag 0x12, 3 data bytes) is skipped whole.
        Case{"LongItemSkipped", {0xFE, 0x03, 0x12, 0x81, 0x02, 0x81, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02}, 2, 0, 0,
             false, true},
        Case{"LongItemTruncated", {0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0xFE, 0x05, 0x12, 0x00}, 2, 0, 0, false,
             false},
        // A 4-byte Report Count with one byte present: the parse stops there.
        Case{"ShortItemTruncated", {0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x97, 0x10}, 2, 0, 0, false, false},
        // Sizes near 2^32 saturate instead of wrapping round to something small.
        Case{"HugeCountsSaturate",
             {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02, 0x81, 0x02}, 0xFFFF, 0, 0, false,
             true}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(ReportDescriptor, TopLevelUsage) {
    const ReportLengths got = ParseReportDescriptor(BoardDescriptor);
    EXPECT_EQ(got.usagePage, 0x01);
    EXPECT_EQ(got.usage, 0x04);
}

// Every prefix of a real descriptor, and every byte value in every position of a short
// one, parses without reading past the end (run under ASan to see a fault).
TEST(ReportDescriptor, AnyBytesAreSafe) {
    for (std::size_t n = 0; n <= BoardDescriptor.size(); ++n) {
        const Bytes prefix(BoardDescriptor.begin(), BoardDescriptor.begin() + static_cast<std::ptrdiff_t>(n));
        const ReportLengths got = ParseReportDescriptor(prefix);
        EXPECT_LE(got.input, 17);
        EXPECT_LE(got.feature, 65);
    }
    Bytes probe(4, 0);
    for (int pos = 0; pos < 4; ++pos) {
        for (int value = 0; value < 256; ++value) {
            probe[static_cast<std::size_t>(pos)] = static_cast<std::uint8_t>(value);
            (void)ParseReportDescriptor(probe);
        }
    }
}

}  // namespace
}  // namespace zaprix::device::linux_hid
