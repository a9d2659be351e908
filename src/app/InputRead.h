#pragma once
// One read of the board's input reports, and what it tells of the link: the newest
// button bytes it delivered, and whether the board is lost. The window's poll tick and
// `zaprix watch` both read through it, so both judge a lost board alike.

#include "device/HidLink.h"
#include "device/HidPlatform.h"

#include <cstdint>
#include <span>

namespace zaprix::app {

struct InputRead {
    // The newest report's button bytes inside the caller's buffer; empty when the read
    // delivered no whole report.
    std::span<const std::uint8_t> buttons;
    // Only a read that failed for another reason than "nothing queued yet" has lost the
    // board: a board that reports only changes sends nothing while its buttons rest,
    // and a report too long for the read leaves nothing to take.
    bool boardLost = false;
};

// `buffer` holds at least protocol::InputReadLength bytes; it is cleared first, and
// stays the read's until the read handle is closed.
[[nodiscard]] InputRead ReadInput(device::HidPlatform& platform, device::HidLink& link, std::span<std::uint8_t> buffer);

}  // namespace zaprix::app
