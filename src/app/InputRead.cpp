/*
 * Clears the caller's buffer, issues one overlapped read into it and returns a view of those same
 * bytes, so the result lasts only until the buffer is next used.
 */
#include "app/InputRead.h"

#include "protocol/InputReport.h"

#include <algorithm>

namespace zaprix::app {

InputRead ReadInput(device::HidPlatform& platform, device::HidLink& link, std::span<std::uint8_t> buffer) {
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    // The smaller size wins, so a buffer of 10 bytes is never asked to take more than 10.
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(buffer.size(), protocol::InputReadLength));
    std::uint32_t bytesRead = 0;
    const bool completed = platform.ReadFile(link.ReadHandle, buffer.data(), length, &bytesRead, &link.ReadOverlapped) != 0;
    InputRead read;
    // A failed read delivered nothing, whatever the count says.
    read.buttons = protocol::NewestButtonBytes(std::span<const std::uint8_t>(buffer.data(), length),
                                               completed ? bytesRead : 0, link.Capabilities.InputReportByteLength);
    // The error code is fetched only after a failed read, before another platform call can replace
    // it.
    read.boardLost = !completed && platform.GetLastError() != device::ErrorCode::IoPending;
    return read;
}

}  // namespace zaprix::app
