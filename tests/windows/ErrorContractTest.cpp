// The error contract on the Windows backend, under Wine against its virtual HID
// devices.

#include "WineHid.h"
#include "ErrorContract.h"
#include "device/windows/SystemHeaders.h"
#include "device/windows/WindowsPlatform.h"

namespace zaprix::test {
namespace {

struct WineRig {
    device::HidPlatform& Platform() { return platform; }
    // What any other call of the thread leaves behind.
    void DisturbTheThread() { ::SetLastError(ERROR_ACCESS_DENIED); }
    std::optional<std::string> Unusable() {
        if (RunningUnderWine()) return std::nullopt;
        return std::string("needs Wine's virtual HID devices");
    }

    device::win::WindowsPlatform platform;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Windows, ErrorContract, WineRig);

}  // namespace
}  // namespace zaprix::test
