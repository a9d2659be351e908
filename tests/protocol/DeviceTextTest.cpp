/*
 * Feeds byte buffers to DeviceText and compares the UTF-8 that comes back. Bytes pair up low byte
 * first into UTF-16 code units, and the text ends at the first zero unit or at the buffer's end. A
 * surrogate without its partner turns into U+FFFD.
 */
#include "protocol/DeviceText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zaprix::protocol {
namespace {

// What a string query may leave in its buffer, byte by byte.
TEST(DeviceText, BufferBytesToUtf8) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> buffer;
        std::string text;
    };
    // The bytes 3C D8 AE DF form the units D83C and DFAE: 0x3C * 0x400 + 0x3AE + 0x10000 is
    // U+1F3AE.
    const Case cases[] = {
        {"terminated", {'Z', 0, 'X', 0, 0, 0, 'Q', 0}, "ZX"},
        {"no terminator: the buffer's end ends it", {'Z', 0, 'X', 0}, "ZX"},
        {"an odd last byte is no code unit", {'Z', 0, 'X'}, "Z"},
        {"empty", {0, 0, 'A', 0}, ""},
        {"a zero low byte is a character", {0x00, 0x01, 0xAC, 0x20}, "\u0100\u20AC"},
        {"a pair is one character", {0x3C, 0xD8, 0xAE, 0xDF}, "\U0001F3AE"},
        {"a pair cut by the buffer's end", {'A', 0, 0x3C, 0xD8}, "A\uFFFD"},
        {"a high surrogate before another", {0x00, 0xD8, 0x00, 0xD8, 0x00, 0xDC}, "\uFFFD\U00010000"},
        {"a low surrogate alone", {0x00, 0xDC, 'B', 0}, "\uFFFDB"},
        {"the largest code unit", {0xFF, 0xFF}, "\uFFFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(DeviceText(c.buffer), c.text) << c.name;
}

}  // namespace
}  // namespace zaprix::protocol
