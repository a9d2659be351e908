#include "device/SystemPlatform.h"

#include "device/SystemInspector.h"
#include "device/linux/HidrawPlatform.h"
#include "device/linux/Hotplug.h"
#include "device/linux/NodeInspector.h"

namespace zaprix::device {

// With udev's word of arrivals and removals, a scan that finds nothing new reads
// nothing in sysfs; without it, every scan lists sysfs again.
std::unique_ptr<HidPlatform> MakeSystemPlatform() {
    return std::make_unique<linux_hid::HidrawPlatform>("/sys", "/dev", linux_hid::MakeUdevHotplug());
}

std::unique_ptr<SystemInspector> MakeSystemInspector() { return std::make_unique<linux_hid::NodeInspector>(); }

}  // namespace zaprix::device
