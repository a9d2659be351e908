// The Linux input read with a device that sends reports of any length and number:
// the reports go through a sequenced-packet socket, which keeps each one whole as
// hidraw does, and the drain lays out only whole reports of the board's length within
// the caller's buffer, the newest last.

#include "Check.h"
#include "device/linux/InputDrain.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace zaprix::device::linux_hid;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Header: report length (2 bytes), numbered (1), the caller's buffer (2); then
    // reports, each a length byte and its bytes.
    if (size < 5) return 0;
    InputFormat format;
    std::uint16_t reportLength = 0, outSize = 0;
    std::memcpy(&reportLength, data, 2);
    std::memcpy(&outSize, data + 3, 2);
    format.reportLength = reportLength % 2048;
    format.numbered = (data[2] & 1) != 0;

    int fds[2];
    FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, fds) == 0);
    std::vector<std::uint8_t> last;
    int sent = 0;
    for (std::size_t pos = 5; pos < size;) {
        const std::size_t length = std::min<std::size_t>(data[pos], size - pos - 1);
        const std::uint8_t* report = data + pos + 1;
        pos += 1 + length;
        if (length == 0) continue;  // hidraw never hands over an empty report
        if (::send(fds[1], report, length, MSG_DONTWAIT) != static_cast<ssize_t>(length)) break;
        last.assign(report, report + length);
        ++sent;
    }

    std::vector<std::uint8_t> out(outSize % 4096, 0xBE);
    DrainEnd end = DrainEnd::Gone;
    const auto laid = DrainInputReports(fds[0], out, format, &end);
    ::close(fds[0]);
    ::close(fds[1]);

    const bool fits = format.reportLength != 0 && out.size() >= format.reportLength;
    FUZZ_CHECK(laid.has_value() == (fits && sent > 0));
    // The other end never hung up: whatever was sent, the device is still there.
    if (format.reportLength != 0) FUZZ_CHECK(end == (laid ? DrainEnd::Delivered : DrainEnd::NothingQueued));
    if (!laid) return 0;
    FUZZ_CHECK(*laid > 0 && *laid <= out.size() && *laid % format.reportLength == 0);
    // With no more reports than one drain reads, the newest laid out is the last sent.
    if (sent <= 256) {
        std::vector<std::uint8_t> expected(format.reportLength, 0);
        const std::size_t offset = format.numbered ? 0 : 1;
        std::copy_n(last.begin(), std::min(last.size(), format.reportLength - offset), expected.begin() + offset);
        FUZZ_CHECK(std::equal(expected.begin(), expected.end(), out.begin() + (*laid - format.reportLength)));
    }
    return 0;
}
