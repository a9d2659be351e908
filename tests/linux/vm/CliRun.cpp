/*
 * Runs a command line in-process against the real hidraw backend, with the platform and node audit
 * built afresh for the call.
 */
#include "CliRun.h"

#include "cli/Cli.h"
#include "device/linux/HidrawPlatform.h"
#include "device/linux/NodeAudit.h"


namespace zaprix::vmtest {

Outcome RunCli(const std::vector<std::string>& args, const WatchScript* watch) {
    device::linux_hid::HidrawPlatform platform;
    device::linux_hid::NodeAudit audit;
    cli::Environment environment(platform);
    // With no script, both hooks stay as Environment's constructor left them.
    if (watch != nullptr) {
        environment.interrupted = watch->interrupted;
        environment.pause = watch->pause;
    }
    // Held by address: audit must outlive the run below.
    environment.audit = &audit;
    return test::RunCommandLine(args, environment);
}

}  // namespace zaprix::vmtest
