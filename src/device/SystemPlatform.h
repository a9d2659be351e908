#pragma once
// The operating system's own HID platform, implemented by the backend that fits the
// build's target (src/device/linux or src/device/windows).

#include "device/HidPlatform.h"

#include <memory>

namespace zaprix::device {

[[nodiscard]] std::unique_ptr<HidPlatform> MakeSystemPlatform();

}  // namespace zaprix::device
