// A HID report descriptor as a device hands it over: parsed without reading past its
// end and without overflow, with lengths that fit the 16-bit capabilities.

#include "Check.h"
#include "device/linux/ReportDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace zaprix::device::linux_hid;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ReportLengths lengths = ParseReportDescriptor(std::span<const std::uint8_t>(data, size));
    // Nothing read, nothing found.
    if (size == 0) FUZZ_CHECK(lengths.input == 0 && lengths.output == 0 && lengths.feature == 0 && lengths.complete);
    return 0;
}
