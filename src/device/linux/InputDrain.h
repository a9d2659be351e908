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

// Why a drain laid nothing out: a quiet device is still there, a gone one is not.
enum class DrainEnd { Delivered, NothingQueued, Gone };

// Reads every report queued on fd (at most a bounded number), and lays the newest ones
// that fit in `out` back to back, each `reportLength` bytes, preceded by report ID 0
// when the device does not number its reports and zero-padded if the device sent a
// short one. Gives the bytes laid out; nothing when no report was queued, when not even
// one report fits, or when the device is gone (hang-up, ENODEV, EIO). `end`, when
// given, tells those apart: reports that cannot fit are drained and dropped, which
// leaves the device quiet, not gone.
//
// hidraw keeps 64 reports per reader and drops new ones while its ring is full, where
// Windows drops the oldest. A read that left part of the queue behind would keep the
// ring fuller and the next read staler, so the whole queue is drained and the newest
// reports kept. After a stall long enough to fill the ring, the reports that came
// meanwhile are already lost in the kernel: that read shows the state from before,
// and the next one catches up.
[[nodiscard]] std::optional<std::size_t> DrainInputReports(int fd, std::span<std::uint8_t> out, InputFormat format,
                                                          DrainEnd* end = nullptr);

}  // namespace zaprix::device::linux_hid
