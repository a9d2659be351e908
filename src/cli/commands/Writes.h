#pragma once
// What set and restore share: the writes as the window's controls send them, and the
// read-back that tells what the board took.

#include "cli/Command.h"
#include "app/Settings.h"

#include <string>
#include <vector>

namespace zaprix::cli::commands {

struct Change {
    const app::Setting* setting = nullptr;
    std::string value;  // the window's text
};

// Writes the changes, then reads the board back once and names what it did not take.
int WriteAndVerify(OpenBoard& board, const std::vector<Change>& changes, std::ostream& out, std::ostream& err);

}  // namespace zaprix::cli::commands
