// A HID report descriptor as a device hands it over: parsed without reading past its
// end and without overflow. Reading further into a descriptor only adds reports, so
// no prefix of it can give a longer report than the whole, whatever the bytes say.

#include "Check.h"
#include "device/linux/ReportDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace zaprix::device::linux_hid;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> descriptor(data, size);
    const ReportLengths whole = ParseReportDescriptor(descriptor);
    if (size == 0) {
        FUZZ_CHECK(whole.input == 0 && whole.output == 0 && whole.feature == 0 && whole.complete);
        return 0;
    }
    const ReportLengths prefix = ParseReportDescriptor(descriptor.first(size / 2));
    FUZZ_CHECK(prefix.input <= whole.input);
    FUZZ_CHECK(prefix.output <= whole.output);
    FUZZ_CHECK(prefix.feature <= whole.feature);
    FUZZ_CHECK(!prefix.numbered || whole.numbered);
    return 0;
}
