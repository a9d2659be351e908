// The error contract on the simulated platform.

#include "ErrorContract.h"
#include "device/sim/SimulatedPlatform.h"

#include <cerrno>

namespace zaprix::test {
namespace {

// Runs the typed ErrorContract tests on a simulated platform, which the constructor stocks with a
// mouse and one board before Platform hands it out.
struct SimulatedRig {
    SimulatedRig() {
        platform.Plug(device::sim::MakeMouse());
        platform.Plug(device::sim::MakeBoard(u"CONTRACT"));
    }
    device::HidPlatform& Platform() { return platform; }
    void DisturbTheThread() { errno = EACCES; }
    std::optional<std::string> Unusable() { return std::nullopt; }

    // Owned by the rig: the reference from Platform ends with it.
    device::sim::SimulatedPlatform platform;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Simulated, ErrorContract, SimulatedRig);

}  // namespace
}  // namespace zaprix::test
