#pragma once
// The window programs' command line: --help prints the usage and --version the
// version, and the program ends there without opening a window, as desktop programs
// do; it needs no display for that. Every other argument is left to the toolkit
// (-platform, -style, ...), as before.

#include <QString>

namespace zaprix::ui {

// Returns only when the window is to open; run before the application object exists.
void ReadCommandLine(int& argc, char** argv, const QString& description);

}  // namespace zaprix::ui
