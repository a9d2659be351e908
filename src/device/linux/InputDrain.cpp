#include "device/linux/InputDrain.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <vector>

namespace zaprix::device::linux_hid {

namespace {

// hidraw's ring holds 64 reports; a continuously reporting board adds a few while we
// drain. Past this many reads the rest waits for the next call.
constexpr int MaxReadsPerDrain = 256;
// Larger than any report hidraw hands out (the HID core's own buffer limit).
constexpr std::size_t ReadChunk = 16384;

}  // namespace

std::optional<std::size_t> DrainInputReports(int fd, std::span<std::uint8_t> out, InputFormat format,
                                             DrainEnd* end) {
    DrainEnd scratch = DrainEnd::Gone;
    DrainEnd& outcome = end != nullptr ? *end : scratch;
    outcome = DrainEnd::Gone;
    if (fd < 0 || format.reportLength == 0) return std::nullopt;
    // With room for no whole report the queue is still drained, so that a hang-up is
    // seen and the reports that can never be delivered do not pile up.
    const std::size_t fitting = out.size() / format.reportLength;

    std::deque<std::vector<std::uint8_t>> newest;
    std::vector<std::uint8_t> chunk(ReadChunk);
    for (int reads = 0; reads < MaxReadsPerDrain; ++reads) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 0);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        // hidraw raises HUP and ERR once its device is gone, with or without data left.
        if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return std::nullopt;
        if ((p.revents & POLLIN) == 0) break;
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            return std::nullopt;  // ENODEV, EIO: the device went away
        }
        if (n == 0) return std::nullopt;
        if (fitting == 0) continue;
        std::vector<std::uint8_t> report(format.reportLength, 0);
        const std::size_t offset = format.numbered ? 0 : 1;
        const std::size_t copied = std::min(static_cast<std::size_t>(n), format.reportLength - offset);
        std::copy_n(chunk.begin(), copied, report.begin() + static_cast<std::ptrdiff_t>(offset));
        newest.push_back(std::move(report));
        if (newest.size() > fitting) newest.pop_front();
    }
    if (newest.empty()) {
        outcome = DrainEnd::NothingQueued;
        return std::nullopt;
    }
    outcome = DrainEnd::Delivered;

    std::size_t laid = 0;
    for (const auto& report : newest) {
        std::copy(report.begin(), report.end(), out.begin() + static_cast<std::ptrdiff_t>(laid));
        laid += report.size();
    }
    return laid;
}

}  // namespace zaprix::device::linux_hid
