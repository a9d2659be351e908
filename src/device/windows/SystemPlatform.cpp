#include "device/SystemPlatform.h"

#include "device/windows/WindowsPlatform.h"

namespace zaprix::device {

std::unique_ptr<HidPlatform> MakeSystemPlatform() { return std::make_unique<win::WindowsPlatform>(); }

}  // namespace zaprix::device
