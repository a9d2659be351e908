/*
 * Checks the self-test's request frame and the texts made from its result. The frame is zero
 * except for 0xE1 at byte 1, and is as long as the board's feature length but at least 65 bytes.
 * Verdict 0 reads as passed, and other values appear as the number after B.
 */
#include "protocol/SelfTest.h"

#include "Frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace zaprix::protocol {
namespace {

using test::ZeroFrame;

TEST(SelfTest, FramesGrowToTheBoardsLengthButNeverBelow65) {
    struct Case {
        std::uint16_t featureLength;
        std::size_t size;
    };
    // 64 lies just below the minimum and is raised to 65, as is 0.
    for (const auto& c : std::vector<Case>{{65, 65}, {64, 65}, {0, 65}, {100, 100}, {65535, 65535}}) {
        EXPECT_EQ(SelfTestFrameSize(c.featureLength), c.size) << "length " << c.featureLength;
        EXPECT_EQ(SelfTestRequestFrame(c.featureLength), ZeroFrame(c.size, {{1, 0xE1}}))
            << "length " << c.featureLength;
    }
}

TEST(SelfTest, VerdictAndRawLine) {
    struct Case {
        std::uint8_t reportId;
        std::uint8_t verdict;
        const char* caption;
        const char* line;
    };
    const std::vector<Case> cases = {
        {0, 0, "Passed", "0 0"},
        {0, 7, "Failed on B7", "0 7"},
        {0, 32, "Failed on B32", "0 32"},
        {0, 200, "Failed on B200", "0 200"},
        {3, 255, "Failed on B255", "3 255"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SelfTestVerdict(c.verdict), c.caption) << "verdict " << int{c.verdict};
        // The raw line puts the report id before the verdict, both in decimal.
        EXPECT_EQ(SelfTestRawLine(c.reportId, c.verdict), c.line) << "verdict " << int{c.verdict};
    }
}

}  // namespace
}  // namespace zaprix::protocol
