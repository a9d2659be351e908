// The error contract on the Linux backend, over a laid-out sysfs whose /dev nodes are
// plain files: the hidraw ioctls fail on them, as on no real node, and the backend
// answers from sysfs instead without keeping that failure.

#include "FakeSysfs.h"
#include "ErrorContract.h"
#include "device/linux/HidrawPlatform.h"

#include <cerrno>

namespace zaprix::test {
namespace {

struct FakeSysfsRig {
    FakeSysfsRig() {
        FakeHid board;
        board.number = 0;
        board.uevent = "HID_NAME=ZAPRIX\nHID_UNIQ=CONTRACT\n";
        tree.Add(board);
    }
    device::HidPlatform& Platform() { return platform; }
    void DisturbTheThread() { errno = EACCES; }
    std::optional<std::string> Unusable() { return std::nullopt; }

    FakeSysfs tree;
    device::linux_hid::HidrawPlatform platform{tree.Sys(), tree.Dev()};
};

INSTANTIATE_TYPED_TEST_SUITE_P(FakeSysfs, ErrorContract, FakeSysfsRig);

}  // namespace
}  // namespace zaprix::test
