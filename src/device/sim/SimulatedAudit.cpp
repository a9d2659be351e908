/*
 * Turns the plugged devices of one vendor into audit facts, reading the platform's descriptions
 * afresh at each call, so a device unplugged in between drops out of the next list.
 */
#include "device/sim/SimulatedAudit.h"

namespace zaprix::device::sim {

namespace {

NodeFacts Facts(const std::string& path, const SimNode& node) {
    return NodeFacts{path, node.owner, node.group, node.mode, node.userMayOpen};
}

}  // namespace

std::vector<InterfaceFacts> SimulatedAudit::VendorInterfaces(std::uint16_t vendorId) const {
    std::vector<InterfaceFacts> found;
    for (std::size_t i = 0; i < platform_.DeviceCount(); ++i) {
        const auto id = static_cast<DeviceId>(i);
        if (!platform_.IsPlugged(id)) continue;
        const SimInterface& desc = platform_.Interface(id);
        if (desc.vendorId != vendorId) continue;
        InterfaceFacts facts;
        facts.path = platform_.PathOf(id);
        facts.vendorId = desc.vendorId;
        facts.productId = desc.productId;
        facts.node = Facts(facts.path, desc.node);
        // The number comes from the position among all devices, plugged or not, so unplugging
        // another one does not shift it: device 2 gets /dev/bus/usb/001/102.
        if (desc.usbNode) facts.usbNode = Facts("/dev/bus/usb/001/" + std::to_string(100 + i), *desc.usbNode);
        found.push_back(std::move(facts));
    }
    return found;
}

}  // namespace zaprix::device::sim
