#include "CliRun.h"

#include "cli/Cli.h"
#include "device/linux/HidrawPlatform.h"
#include "device/linux/NodeAudit.h"

#include <sstream>

namespace zaprix::vmtest {

Outcome RunCli(const std::vector<std::string>& args, const WatchScript* watch) {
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

}  // namespace zaprix::vmtest
