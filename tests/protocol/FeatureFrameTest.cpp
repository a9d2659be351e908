/*
 * Checks the feature frames that SettingWrite builds from a command and an encoded value. Commands
 * come from SetEncoderMode or the general constants, and values mostly from the mappings in
 * SettingValues, so those cases cover the path from a list position to the bytes sent. A frame
 * holds 0xEE at byte 1, the command at byte 2 and the value at byte 3, with zeros elsewhere. A
 * board length too short for byte 3, or NoCommand, gives no frame.
 */
#include "protocol/FeatureFrame.h"
#include "protocol/SettingValues.h"

#include "Frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace zaprix::protocol {
namespace {

using test::ZeroFrame;

// Encoder n gets command 0x20 + 2 * (n - 1): encoder 5 gives 0x20 + 8 = 0x28.
TEST(FeatureFrame, EncoderCommandsStepByTwoAndStopAtSixteen) {
    EXPECT_EQ(SetEncoderMode(1), 0x20);
    EXPECT_EQ(SetEncoderMode(5), 0x28);
    EXPECT_EQ(SetEncoderMode(16), 0x3E);
    // The last encoder's command must stay below the first general one.
    static_assert(SetEncoderMode(16) < SetPulseWidth);
    for (const int outside : {0, -1, 17, 100}) {
        EXPECT_EQ(SetEncoderMode(outside), NoCommand) << "encoder " << outside;
        // The length and the value are acceptable here, so the refusal comes from NoCommand alone.
        EXPECT_FALSE(SettingWrite(65, SetEncoderMode(outside), 2).has_value()) << "encoder " << outside;
    }
}

struct WriteCase {
    const char* what;
    std::uint8_t command;
    std::uint8_t value;
    std::uint8_t expectedCommand;
    std::uint8_t expectedValue;
};

// The writes a user's change produces, each from the control's state through its mapping.
TEST(FeatureFrame, SettingWritesCarryCommandAndEncodedValue) {
    // Position -1 means no selection and still gives a frame, with 0 as the value for the encoder
    // mode and the delay.
    const std::vector<WriteCase> cases = {
        {"Enc5 off", SetEncoderMode(5), EncoderModeValue(0), 0x28, 0x00},
        {"Enc5 1:1", SetEncoderMode(5), EncoderModeValue(1), 0x28, 0x02},
        {"Enc5 1:2", SetEncoderMode(5), EncoderModeValue(2), 0x28, 0x04},
        {"Enc5 1:4", SetEncoderMode(5), EncoderModeValue(3), 0x28, 0x08},
        {"Enc5 none", SetEncoderMode(5), EncoderModeValue(-1), 0x28, 0x00},
        {"Delay 8 ms", SetPulseWidth, PulseWidthValue(0), 0x40, 1},
        {"Delay 200 ms", SetPulseWidth, PulseWidthValue(24), 0x40, 25},
        {"Delay none", SetPulseWidth, PulseWidthValue(-1), 0x40, 0},
        {"RotStart Auto", SetRotaryStart, RotaryStartValue(0), 0x4E, 255},
        {"RotStart 1", SetRotaryStart, RotaryStartValue(1), 0x4E, 1},
        {"RotStart 32", SetRotaryStart, RotaryStartValue(32), 0x4E, 32},
        {"RotaryPulse ticked", SetRotaryPulse, RotaryPulseValue(true), 0x4D, 1},
        {"RotaryPulse clear", SetRotaryPulse, RotaryPulseValue(false), 0x4D, 0},
    };
    for (const auto& c : cases) {
        const auto frame = SettingWrite(65, c.command, c.value);
        ASSERT_TRUE(frame.has_value()) << c.what;
        EXPECT_EQ(*frame, ZeroFrame(65, {{1, 0xEE}, {2, c.expectedCommand}, {3, c.expectedValue}})) << c.what;
    }
}

TEST(FeatureFrame, InvertGroupIsFourWritesInCommandOrder) {
    std::array<bool, 32> ticked{};
    // Box 9 is bit 9 % 8 = 1 of byte 9 / 8 = 1, so only command 0x4A carries a set bit, 0x02.
    ticked[9] = true;  // input B10
    const auto bytes = InvertBytes(ticked);
    const std::vector<std::vector<std::uint8_t>> expected = {
        ZeroFrame(65, {{1, 0xEE}, {2, 0x49}, {3, 0x00}}),
        ZeroFrame(65, {{1, 0xEE}, {2, 0x4A}, {3, 0x02}}),
        ZeroFrame(65, {{1, 0xEE}, {2, 0x4B}, {3, 0x00}}),
        ZeroFrame(65, {{1, 0xEE}, {2, 0x4C}, {3, 0x00}}),
    };
    for (std::size_t j = 0; j < 4; ++j) {
        // Adding a size_t widens the command, hence the cast back to one byte.
        const auto frame = SettingWrite(65, static_cast<std::uint8_t>(SetInvertMaskFirst + j), bytes[j]);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(*frame, expected[j]) << "invert byte " << j;
    }
}

TEST(FeatureFrame, FrameIsExactlyTheBoardsLengthAndNothingBelowFour) {
    // 4 is the shortest length that has a byte 3; 65535 is the largest a uint16_t holds.
    for (const std::uint16_t length : {std::uint16_t{4}, std::uint16_t{65}, std::uint16_t{100}, std::uint16_t{65535}}) {
        const auto frame = SettingWrite(length, SetPulseWidth, 6);
        ASSERT_TRUE(frame.has_value()) << "length " << length;
        EXPECT_EQ(*frame, ZeroFrame(length, {{1, 0xEE}, {2, 0x40}, {3, 6}})) << "length " << length;
    }
    for (const std::uint16_t length : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{3}}) {
        EXPECT_FALSE(SettingWrite(length, SetPulseWidth, 6).has_value()) << "length " << length;
    }
}

}  // namespace
}  // namespace zaprix::protocol
