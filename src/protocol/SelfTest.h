#pragma once
// The board's self-diagnostic: one request, one reply whose byte 1 is the verdict,
// 0 for a pass or the number of the input that failed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zaprix::protocol {

inline constexpr std::uint8_t SelfTestRequest = 0xE1;
// Report ID plus 64 bytes, the diagnostic's own frame size.
inline constexpr std::size_t SelfTestFrameLength = 65;

// The platform is handed the board's feature report length with each frame, so a
// frame is never shorter than that: max(65, featureLength). Both the request and the
// reply frame use this size.
[[nodiscard]] std::size_t SelfTestFrameSize(std::uint16_t featureLength);
// 00 E1 00..., SelfTestFrameSize bytes.
[[nodiscard]] std::vector<std::uint8_t> SelfTestRequestFrame(std::uint16_t featureLength);

// 0 -> "Passed"; n -> "Failed on B" + decimal n. Any non-zero verdict is shown as the
// board gives it, even beyond the 32 inputs.
[[nodiscard]] std::string SelfTestVerdict(std::uint8_t verdictByte);
// The reply's first two bytes in decimal, one space between: "0 7".
[[nodiscard]] std::string SelfTestRawLine(std::uint8_t reportId, std::uint8_t verdictByte);

}  // namespace zaprix::protocol
