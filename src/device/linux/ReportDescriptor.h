#pragma once
// The report lengths of a HID interface, computed from its report descriptor the way
// the Windows HID class driver states them in its capabilities. The bytes come from
// the device: the parser trusts no length or count in them.

#include <cstdint>
#include <span>

namespace zaprix::device::linux_hid {

struct ReportLengths {
    // The longest report of each kind in bytes, report-ID byte included; the byte is
    // counted for a device without numbered reports too. 0 for a kind with no report.
    std::uint16_t input = 0;
    std::uint16_t output = 0;
    std::uint16_t feature = 0;
    // The device numbers its reports (the descriptor has a Report ID item): hidraw
    // then delivers each input report with its ID byte, otherwise without.
    bool numbered = false;
    // Usage page and usage of the first top-level collection, 0 if none.
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    // The parse ran to the end of the bytes; false after a truncated item or a broken
    // push/pop. The lengths then cover what was read before the fault.
    bool complete = true;
};

[[nodiscard]] ReportLengths ParseReportDescriptor(std::span<const std::uint8_t> descriptor);

}  // namespace zaprix::device::linux_hid
