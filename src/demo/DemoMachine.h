#pragma once
// The machine the demo runs: two boards with settings of their own, and a mouse the
// window must pass over. The demo and its screenshots start from the same one.

#include "device/sim/SimulatedAudit.h"
#include "device/sim/SimulatedPlatform.h"

#include <vector>

namespace zaprix::demo {

// Plugs the mouse and the two boards (firmware 1.10 and 1.1) into `platform`; returns
// the boards, in plug order.
std::vector<device::sim::DeviceId> PlugDemoBoards(device::sim::SimulatedPlatform& platform);

// The demo's machine whole, as zaprix --simulated runs on it: the platform with the
// boards plugged in, and the doctor's view of it (the rule installed, udev running).
class DemoMachine {
public:
    DemoMachine();

    device::sim::SimulatedPlatform platform;
    device::sim::SimulatedAudit audit{platform};
};

}  // namespace zaprix::demo
