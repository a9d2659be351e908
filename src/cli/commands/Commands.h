#pragma once
// The commands of zaprix, one file each; Cli.cpp parses the words and calls one.

#include "cli/Command.h"

namespace zaprix::cli::commands {

// Every board, and the vendor's interfaces that are not usable ones.
int List(Invocation& call);
// What stands between the user and the board, each finding with its fix.
int Doctor(Invocation& call);
// The board's identity and every stored setting.
int Show(Invocation& call);
// NAME=VALUE assignments written as the window writes them, then read back.
int Set(Invocation& call);
// The board's settings to a file, written whole or not at all.
int Backup(Invocation& call);
// A backup's settings back to the board, only those that differ.
int Restore(Invocation& call);
// The board's self-diagnostic.
int SelfTest(Invocation& call);
// The 128 buttons live: an 8 by 16 grid redrawn in place on a terminal, or one line
// per change where the output is not one. A board that goes away is waited for and
// opened again; Ctrl-C ends it and leaves the terminal as it was.
int Watch(Invocation& call);

}  // namespace zaprix::cli::commands
