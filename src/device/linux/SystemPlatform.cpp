#include "device/SystemPlatform.h"

#include "device/SystemAudit.h"
#include "device/linux/HidrawPlatform.h"
#include "device/linux/Hotplug.h"
#include "device/linux/NodeAudit.h"

namespace zaprix::device {

// With udev's word of arrivals and removals, a scan that finds nothing new reads
// nothing in sysfs; without it, every scan lists sysfs again.
std::unique_ptr<HidPlatform> MakeSystemPlatform() {
    return std::make_unique<linux_hid::HidrawPlatform>("/sys", "/dev", linux_hid::MakeUdevHotplug());
}

std::unique_ptr<SystemAudit> MakeSystemAudit() { return std::make_unique<linux_hid::NodeAudit>(); }

}  // namespace zaprix::device
