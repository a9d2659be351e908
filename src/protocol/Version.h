#pragma once
// The firmware version from the board's HID attributes: the high byte is the major
// number, the low byte the minor. Features the older firmware lacks are gated on the
// number, never on the label: 0x0110 reads "1.10" but its minor is 16.

#include <cstdint>
#include <string>

namespace zaprix::protocol {

// Major in decimal, ".", minor in upper-case hexadecimal, no leading zeros:
// 0x0110 -> "1.10", 0x0103 -> "1.3", 0x010A -> "1.A", 0x0200 -> "2.0".
[[nodiscard]] std::string VersionLabel(std::uint16_t versionNumber);
// The rotary switches' starting position came with firmware 1.2.
[[nodiscard]] bool RotaryStartGate(std::uint16_t versionNumber);
// The self-diagnostic came with firmware 1.3.
[[nodiscard]] bool SelfTestGate(std::uint16_t versionNumber);

}  // namespace zaprix::protocol
