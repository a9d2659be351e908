#include "device/SystemPlatform.h"

#include "device/linux/HidrawPlatform.h"

namespace zaprix::device {

std::unique_ptr<HidPlatform> MakeSystemPlatform() { return std::make_unique<linux_hid::HidrawPlatform>(); }

}  // namespace zaprix::device
