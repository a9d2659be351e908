// The error contract on the Linux backend against the VM's kernel: real hidraw nodes,
// among them a uhid device of another vendor, so that no suite after this one can
// take anything it leaves for a board.

#include "Guest.h"
#include "UhidBoard.h"
#include "ErrorContract.h"
#include "device/linux/HidrawPlatform.h"

#include <cerrno>

namespace zaprix::vmtest {
namespace {

using namespace std::chrono_literals;

struct KernelRig {
    KernelRig() {
        if (board.Create()) {
            present = WaitUntil([] { return HidrawNodeOf("CONTRACT-1").has_value(); }, 20s);
        }
    }
    // The next suite starts with the device gone from the kernel.
    ~KernelRig() {
        board.Destroy();
        (void)WaitUntil([] { return !HidrawNodeOf("CONTRACT-1").has_value(); }, 20s);
    }
    device::HidPlatform& Platform() { return platform; }
    void DisturbTheThread() { errno = EACCES; }
    std::optional<std::string> Unusable() {
        if (present) return std::nullopt;
        // A board that could not be made is a failure of the VM, not a reason to skip.
        ADD_FAILURE() << "the uhid device did not appear";
        return std::string("no uhid device");
    }

    UhidBoard board{UhidIdentity{.name = "Other HID device", .serial = "CONTRACT-1", .vendor = 0x1209}};
    bool present = false;
    device::linux_hid::HidrawPlatform platform;
};

}  // namespace
}  // namespace zaprix::vmtest

namespace zaprix::test {
INSTANTIATE_TYPED_TEST_SUITE_P(Kernel, ErrorContract, vmtest::KernelRig);
}  // namespace zaprix::test
