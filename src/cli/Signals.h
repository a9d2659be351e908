#pragma once
// Ctrl-C and SIGTERM as every command honours them: a flag the commands look at
// between two exchanges with the board. A wait in the system for a board that
// stopped answering ends at the signal where the driver lets it (uhid's does; usbhid's
// control transfer waits out its own timeout), rather than being restarted.

namespace zaprix::cli {

// Installs the handlers; call once, before the command runs.
void StopOnSignals();
// Whether a stop was asked for since.
[[nodiscard]] bool StopRequested();

}  // namespace zaprix::cli
