/*
 * Decides whether a simulated call fails, trying numbered failures first and then the rules in the
 * order they were added, so a numbered hit uses up no rule.
 */
#include "device/sim/FaultInjector.h"

#include <algorithm>

namespace zaprix::device::sim {

void FaultInjector::Clear() {
    rules_.clear();
    failingCalls_.clear();
}

bool FaultInjector::ShouldFail(Op op, DeviceId device, std::uint64_t sequence) {
    if (std::find(failingCalls_.begin(), failingCalls_.end(), sequence) != failingCalls_.end()) return true;
    for (auto& rule : rules_) {
        if (rule.op != op || rule.remaining == 0) continue;
        if (rule.device != NoDevice && rule.device != device) continue;
        if (rule.remaining > 0) --rule.remaining;
        return true;
    }
    return false;
}

void FaultInjector::Renumber(std::uint64_t callsSoFar) {
    // Numbers already passed become 0, which CallLog gives to no call.
    for (auto& n : failingCalls_) n = n > callsSoFar ? n - callsSoFar : 0;
}

}  // namespace zaprix::device::sim
