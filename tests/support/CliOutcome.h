#pragma once
// zaprix run inside a test, on whatever machine the test's environment gives it: its
// exit code and what it printed on each of its streams.

#include "cli/Cli.h"

#include <sstream>
#include <string>
#include <vector>

namespace zaprix::test {

struct CliOutcome {
    int code = -1;
    std::string out;
    std::string err;
    [[nodiscard]] std::string Both() const { return out + err; }
};

[[nodiscard]] inline CliOutcome RunCommandLine(const std::vector<std::string>& args, cli::Environment& environment) {
    std::ostringstream out, err;
    CliOutcome outcome;
    outcome.code = cli::Run(args, environment, out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

}  // namespace zaprix::test
