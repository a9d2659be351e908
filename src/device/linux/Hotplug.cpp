#include "device/linux/Hotplug.h"

#include <libudev.h>
#include <unistd.h>

namespace zaprix::device::linux_hid {

namespace {

class UdevHotplug final : public HotplugSource {
public:
    UdevHotplug(udev* context, udev_monitor* monitor) : context_(context), monitor_(monitor) {}
    ~UdevHotplug() override {
        udev_monitor_unref(monitor_);
        udev_unref(context_);
    }
    UdevHotplug(const UdevHotplug&) = delete;
    UdevHotplug& operator=(const UdevHotplug&) = delete;

    std::uint64_t Drain() override {
        // The monitor's socket does not block: receiving gives nothing once it is empty.
        std::uint64_t events = 0;
        while (udev_device* device = udev_monitor_receive_device(monitor_)) {
            ++events;
            udev_device_unref(device);
        }
        return events;
    }
    int Descriptor() const override { return udev_monitor_get_fd(monitor_); }

private:
    udev* context_;
    udev_monitor* monitor_;
};

}  // namespace

std::unique_ptr<HotplugSource> MakeUdevHotplug() {
    udev* context = udev_new();
    if (context == nullptr) return nullptr;
    // udev passes an event on only after its rules ran, so the node is then open to
    // the user the rules give it to. Without a daemon nothing would ever be passed on.
    const bool daemon = ::access("/run/udev/control", F_OK) == 0;
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, daemon ? "udev" : "kernel");
    if (monitor == nullptr || udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        if (monitor != nullptr) udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::make_unique<UdevHotplug>(context, monitor);
}

}  // namespace zaprix::device::linux_hid
