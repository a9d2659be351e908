#pragma once
// The input read of the link: the reports hidraw has queued, laid out as a Windows
// read of a HID interface lays them out, without ever blocking.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zaprix::device::linux_hid {

struct InputFormat {
    std::size_t reportLength = 0;  // the Windows input report length, report-ID byte included
    bool numbered = false;         // hidraw delivers the ID byte itself
};

// Reads every report queued on fd (at most a bounded number), and lays the newest ones
// that fit in `out` back to back, each `reportLength` bytes, preceded by report ID 0
// when the device does not number its reports and zero-padded if the device sent a
// short one. Gives the bytes laid out; nothing when no report was queued, when not even
// one report fits, or when the device is gone (hang-up, ENODEV, EIO).
//
// hidraw keeps 64 reports per reader and drops new ones while its ring is full, so a
// read that left part of the queue behind would hand the caller reports older than
// the board's state; Windows drops the oldest instead. Draining the queue and keeping
// the newest gives the caller the board's current state, as on Windows.
[[nodiscard]] std::optional<std::size_t> DrainInputReports(int fd, std::span<std::uint8_t> out, InputFormat format);

}  // namespace zaprix::device::linux_hid
