#pragma once
// The command line on the Linux backend, run in the guest's own process.

#include "cli/Cli.h"
#include "device/linux/HidrawPlatform.h"
#include "device/linux/NodeAudit.h"

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace zaprix::vmtest {

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// What watch is told between its reads, and whether it is to end.
struct WatchScript {
    std::function<bool()> interrupted;
    std::function<void(std::chrono::milliseconds)> pause;
};

inline Outcome RunCli(const std::vector<std::string>& args, const WatchScript* watch = nullptr) {
    device::linux_hid::HidrawPlatform platform;
    device::linux_hid::NodeAudit audit;
    cli::Environment environment(platform);
    if (watch != nullptr) {
        environment.interrupted = watch->interrupted;
        environment.pause = watch->pause;
    }
    environment.audit = &audit;
    std::ostringstream out, err;
    Outcome outcome;
    outcome.code = cli::Run(args, environment, out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace zaprix::vmtest
