#pragma once
// zaprix run in the guest, on the real backend, as the suites of the command line need
// it: each run on a platform of its own, as each program is.

#include "CliOutcome.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zaprix::vmtest {

using Outcome = test::CliOutcome;

// What watch is told between its reads, and whether it is to end.
struct WatchScript {
    std::function<bool()> interrupted;
    std::function<void(std::chrono::milliseconds)> pause;
};

[[nodiscard]] Outcome RunCli(const std::vector<std::string>& args, const WatchScript* watch = nullptr);

[[nodiscard]] inline bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace zaprix::vmtest
