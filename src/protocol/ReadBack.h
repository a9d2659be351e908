#pragma once
// Reading the board's stored settings back: one request, then pages whose byte 1 tags
// the block of settings they carry. In a page tagged P, byte k (k >= 2) holds the
// setting whose command is P + k - 2, in the same encoding as its write.
//
// Pages come from the board and are as long as its feature report length says, which
// can be anything: every field is read only when its byte lies inside the page.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zaprix::protocol {

inline constexpr std::uint8_t ReadSettingsRequest = 0xE0, GeneralPageTag = 0x40, EncoderPageTag = 0x20;
// The board answers the request with eight pages, whatever it holds.
inline constexpr int ReadBackPageReads = 8;

// 00 E0 00 05 then zeros, exactly featureLength bytes; empty when featureLength < 4
// (cannot hold it).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadSettingsRequestFrame(std::uint16_t featureLength);

enum class PageKind { General, Encoder, Other };
// From byte 1; a page shorter than 2 bytes is Other.
[[nodiscard]] PageKind KindOf(std::span<const std::uint8_t> page);

// Every field is present only when its byte lies inside the page; the fields inside
// are decoded even when others are outside. A page of another kind decodes to no
// fields at all, since its bytes belong to other settings.
struct GeneralPageValues {
    std::array<std::optional<bool>, 32> invert;  // box 8j+i from bit i of byte 11+j
    std::optional<int> delaySelection;           // byte 2 via PulseWidthEntry (-1 possible)
    std::optional<int> rotStartSelection;        // byte 16 via RotaryStartEntry (-1 possible)
    std::optional<bool> rotaryPulse;             // byte 15 bit 0
};
[[nodiscard]] GeneralPageValues DecodeGeneralPage(std::span<const std::uint8_t> page);

// Encoder n from byte 2n via EncoderModeEntry; the odd bytes carry nothing.
struct EncoderPageValues {
    std::array<std::optional<int>, 16> modeSelection;
};
[[nodiscard]] EncoderPageValues DecodeEncoderPage(std::span<const std::uint8_t> page);

}  // namespace zaprix::protocol
