#include "device/SystemPlatform.h"

#include "device/SystemAudit.h"
#include "device/windows/WindowsPlatform.h"

namespace zaprix::device {

std::unique_ptr<HidPlatform> MakeSystemPlatform() { return std::make_unique<win::WindowsPlatform>(); }

// Windows keeps no owner or mode on a HID interface that the user could change; what
// the doctor needs there comes from the HID walk itself.
std::unique_ptr<SystemAudit> MakeSystemAudit() { return nullptr; }

}  // namespace zaprix::device
