/*
 * Runs one table of 16-bit versions through the label and both gates, so each row pins three
 * results for one number.
 */
#include "protocol/Version.h"

#include <gtest/gtest.h>

#include <vector>

namespace zaprix::protocol {
namespace {

TEST(Version, LabelAndGates) {
    struct Case {
        std::uint16_t version;
        const char* label;
        bool rotaryStart;
        bool selfTest;
    };
    // The label's high byte is decimal, its low byte unpadded uppercase hex: 0xFFFF gives 255.FF.
    // Neighbouring rows pin the gates' thresholds, 0x0102 and 0x0103.
    const std::vector<Case> cases = {
        {0x00FF, "0.FF", false, false}, {0x0100, "1.0", false, false}, {0x0101, "1.1", false, false},
        {0x0102, "1.2", true, false},   {0x0103, "1.3", true, true},   {0x010A, "1.A", true, true},
        {0x0110, "1.10", true, true},   {0x0200, "2.0", true, true},   {0x0000, "0.0", false, false},
        {0xFFFF, "255.FF", true, true}, {0x01AB, "1.AB", true, true},
    };
    for (const auto& c : cases) {
        // A mismatch doesn't end the loop, so the message must name the row's version.
        EXPECT_EQ(VersionLabel(c.version), c.label) << std::hex << "version 0x" << c.version;
        EXPECT_EQ(RotaryStartGate(c.version), c.rotaryStart) << std::hex << "version 0x" << c.version;
        EXPECT_EQ(SelfTestGate(c.version), c.selfTest) << std::hex << "version 0x" << c.version;
    }
}

}  // namespace
}  // namespace zaprix::protocol
