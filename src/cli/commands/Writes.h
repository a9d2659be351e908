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
// The first write that fails ends the run, as does a stop the user asks for between
// two writes: a board that stopped answering would hold each further write for the
// system's whole timeout. What was written and what was not is then told.
int WriteAndVerify(Invocation& call, OpenBoard& board, const std::vector<Change>& changes);

}  // namespace zaprix::cli::commands
