#pragma once
// Failures on command for the simulated platform: by call, narrowed to one interface
// or not, for a number of times or always, or by the call's place in the sequence.

#include "device/sim/CallLog.h"

#include <cstdint>
#include <vector>

namespace zaprix::device::sim {

class FaultInjector {
public:
    void FailAlways(Op op, DeviceId device) { rules_.push_back({op, device, -1}); }
    void FailNext(Op op, int count, DeviceId device) { rules_.push_back({op, device, count}); }
    // The call that will be number `sequence` fails, whatever it is.
    void FailCallNumbered(std::uint64_t sequence) { failingCalls_.push_back(sequence); }
    void Clear();

    // Whether call number `sequence`, an `op` on `device`, is told to fail; a rule for
    // a number of times is used up by one.
    [[nodiscard]] bool ShouldFail(Op op, DeviceId device, std::uint64_t sequence);
    // The call count starts again from 0: pending numbered failures keep their place
    // relative to the next call.
    void Renumber(std::uint64_t callsSoFar);

private:
    struct Rule {
        Op op{};
        DeviceId device = NoDevice;
        int remaining = -1;  // -1: every time
    };
    std::vector<Rule> rules_;
    std::vector<std::uint64_t> failingCalls_;
};

}  // namespace zaprix::device::sim
