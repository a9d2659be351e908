#pragma once
// The machine the demo runs: two boards with settings of their own, and a mouse the
// window must pass over. The demo and its screenshots start from the same one.

#include "device/sim/SimulatedPlatform.h"

#include <vector>

namespace zaprix::demo {

// Plugs the mouse and the two boards (firmware 1.10 and 1.1) into `platform`; returns
// the boards, in plug order.
std::vector<device::sim::DeviceId> PlugDemoBoards(device::sim::SimulatedPlatform& platform);

}  // namespace zaprix::demo
