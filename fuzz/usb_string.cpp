// The strings of the Linux backend as a device gives them: a USB string descriptor
// straight from usbfs, and the UTF-8 that sysfs made of the device's strings. Each
// is decoded within its bytes and handed to a string query's buffer without writing
// past the length the caller gave; and what the kernel's uniq field keeps of a serial.

#include "Check.h"
#include "device/linux/HidString.h"
#include "device/linux/UsbStringDescriptor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

using namespace zaprix::device::linux_hid;

namespace {

// The query's buffer, exactly bufferLength bytes, so the sanitizer sees any write past it.
void CopyChecked(std::u16string_view text, std::uint32_t bufferLength) {
    std::vector<std::uint8_t> buffer(bufferLength, 0xBE);
    FUZZ_CHECK(CopyHidString(text, buffer.data(), bufferLength) != 0);
    const std::size_t units = std::min<std::size_t>(text.size(), bufferLength / 2);
    for (std::size_t i = 0; i < units; ++i) {
        FUZZ_CHECK((buffer[2 * i] | (buffer[2 * i + 1] << 8)) == text[i]);
    }
    if (units < bufferLength / 2) FUZZ_CHECK(buffer[2 * units] == 0 && buffer[2 * units + 1] == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint32_t bufferLength = data[0];  // the query's length, up to 255 bytes
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);

    if (const auto text = DecodeStringDescriptor(bytes)) {
        // bLength and what arrived both bound the text.
        FUZZ_CHECK(2 + 2 * text->size() <= std::min<std::size_t>(bytes[0], bytes.size()));
        CopyChecked(*text, bufferLength);
    }

    const std::u16string fromSysfs =
        Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Every byte gives at most one code unit, or a four-byte sequence two.
    FUZZ_CHECK(fromSysfs.size() <= bytes.size());
    CopyChecked(fromSysfs, bufferLength);

    // The kernel's cut of a serial: within its field, and only bytes of the whole, in order.
    const std::string_view whole(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::string uniq = KernelUniq(whole);
    FUZZ_CHECK(uniq.size() <= KernelUniqBytes);
    std::size_t at = 0;
    for (const char c : uniq) {
        at = whole.find(c, at);
        FUZZ_CHECK(at != std::string_view::npos);
        ++at;
    }
    return 0;
}
