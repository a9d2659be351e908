#pragma once
// The board's HID report descriptor as its firmware declares it: a joystick of 128
// buttons and 64 bytes of vendor feature report, no report IDs. The parser's tests and
// the virtual board in the VM both use it, so they describe the same board.

#include <array>
#include <cstdint>

namespace zaprix::test {

inline constexpr std::array<std::uint8_t, 39> BoardReportDescriptor = {
    0x05, 0x01, 0x09, 0x04, 0xA1, 0x01,              // Generic Desktop, Joystick, Application
    0x05, 0x09, 0x19, 0x01, 0x29, 0x80, 0x15, 0x00,  // Button 1..128, logical 0..1
    0x25, 0x01, 0x75, 0x01, 0x95, 0x80, 0x81, 0x02,  // 128 x 1 bit, Input
    0x06, 0x00, 0xFF, 0x09, 0x01, 0x15, 0x00, 0x26,  // vendor page, usage 1, logical 0..255
    0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0xB1, 0x02,  // 64 x 8 bits, Feature
    0xC0};

}  // namespace zaprix::test
