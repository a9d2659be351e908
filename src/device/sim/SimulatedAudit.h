#pragma once
// The simulated machine as the doctor sees it: the plugged interfaces of a vendor with
// the nodes their descriptions give, and a udev rule that is installed or not.

#include "device/SystemAudit.h"
#include "device/sim/SimulatedPlatform.h"

namespace zaprix::device::sim {

class SimulatedAudit : public SystemAudit {
public:
    explicit SimulatedAudit(SimulatedPlatform& platform) : platform_(platform) {}

    std::optional<std::string> udevRule;  // where the rule is installed; nothing: it is not
    bool hasUdev = true;

    std::vector<InterfaceFacts> VendorInterfaces(std::uint16_t vendorId) const override;
    std::optional<std::string> InstalledUdevRule() const override { return udevRule; }
    bool HasUdev() const override { return hasUdev; }

private:
    SimulatedPlatform& platform_;
};

}  // namespace zaprix::device::sim
