#pragma once
// Input reports: report ID 0, then 16 button bytes (bit j of byte 1 + i is button
// 8i + j + 1), then whatever else the board sends. One read drains what the board has
// queued, several whole reports back to back, and only the newest counts.

#include <cstddef>
#include <cstdint>
#include <span>

namespace zaprix::protocol {

inline constexpr std::size_t InputReadLength = 1000;  // bytes asked of each read
inline constexpr std::size_t ButtonBytes = 16;

// The button bytes of the newest whole report among the bytes a read delivered: the
// report starts at offset bytesRead - inputReportLength, so a read of exactly one
// report gives that report. Empty for a read shorter than one report and for a report
// length of 0 or 1 (no room for a button byte). A shorter report gives only the button
// bytes it holds, min(16, length - 1). Both lengths come from outside: bytesRead beyond
// the buffer is clamped to it, and no byte beyond those delivered is ever returned.
[[nodiscard]] std::span<const std::uint8_t> NewestButtonBytes(std::span<const std::uint8_t> buffer,
                                                              std::uint32_t bytesRead,
                                                              std::uint16_t inputReportLength);

}  // namespace zaprix::protocol
