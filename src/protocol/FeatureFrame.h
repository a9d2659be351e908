#pragma once
// The feature report that carries a setting write: report ID 0 (the board numbers
// no feature reports), the set prefix, one command byte and one value byte, padded
// with zeros to the board's own feature report length.

#include <cstdint>
#include <optional>
#include <vector>

namespace zaprix::protocol {

inline constexpr std::uint8_t SetPrefix = 0xEE;
inline constexpr std::uint8_t SetPulseWidth = 0x40, SetInvertMaskFirst = 0x49 /* ..0x4C */, SetRotaryPulse = 0x4D,
                              SetRotaryStart = 0x4E;
inline constexpr int EncoderCount = 16;

// Not a setting command: what SetEncoderMode gives for an encoder the board does not
// have. SettingWrite builds no frame for it, so a bad index can never reach another
// setting.
inline constexpr std::uint8_t NoCommand = 0x00;

// Encoder n works inputs B(2n-1) and B(2n); the odd codes between the encoders are
// never sent.
[[nodiscard]] constexpr std::uint8_t SetEncoderMode(int encoder) {
    if (encoder < 1 || encoder > EncoderCount) {
        return NoCommand;
    }
    return static_cast<std::uint8_t>(0x20 + 2 * (encoder - 1));
}

// A zero-filled frame of exactly featureLength bytes: 00 EE command value 00...; empty
// when featureLength < 4 (the frame cannot hold a setting write, so nothing is sent)
// and for NoCommand.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> SettingWrite(std::uint16_t featureLength, std::uint8_t command,
                                                                    std::uint8_t value);

}  // namespace zaprix::protocol
