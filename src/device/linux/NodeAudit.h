#pragma once
// The doctor's view of Linux: the vendor's hidraw nodes from sysfs (HID_ID tells the
// vendor without opening anything), who owns each node and who may open it, the USB
// device node beside it, and whether the project's udev rule is installed.

#include "device/SystemAudit.h"
#include "device/linux/HidrawSysfs.h"

#include <filesystem>
#include <vector>

namespace zaprix::device::linux_hid {

class NodeAudit : public SystemAudit {
public:
    NodeAudit(std::filesystem::path sysRoot = "/sys", std::filesystem::path devRoot = "/dev",
                  std::vector<std::filesystem::path> ruleDirs = DefaultRuleDirs());

    std::vector<InterfaceFacts> VendorInterfaces(std::uint16_t vendorId) const override;
    std::optional<std::string> InstalledUdevRule() const override;
    bool HasUdev() const override;

    // Where udev reads rules from, the administrator's first.
    static std::vector<std::filesystem::path> DefaultRuleDirs();

private:
    HidrawSysfs sysfs_;
    std::filesystem::path devRoot_;
    std::vector<std::filesystem::path> ruleDirs_;
};

// HID_ID of a HID device's uevent, "0003:00005E3A:00001140": vendor and product.
[[nodiscard]] std::optional<std::pair<std::uint16_t, std::uint16_t>> HidIds(const std::string& uevent);

}  // namespace zaprix::device::linux_hid
