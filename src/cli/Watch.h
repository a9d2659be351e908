#pragma once
// The 128 buttons live: an 8 by 16 grid redrawn in place on a terminal, or one line
// per change where the output is not one. A board that goes away is waited for and
// opened again; Ctrl-C ends it and leaves the terminal as it was.

#include "cli/Cli.h"

#include <optional>
#include <ostream>
#include <string>

namespace zaprix::cli {

int Watch(device::HidPlatform& platform, Environment& environment, const std::optional<std::string>& wanted,
          std::ostream& out, std::ostream& err);

}  // namespace zaprix::cli
