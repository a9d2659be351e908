// zaprix: the command line on the operating system's HID platform.

#include "cli/Cli.h"
#include "cli/Console.h"
#include "cli/Signals.h"
#include "cli/WindowsHeaders.h"
#include "demo/DemoMachine.h"
#include "device/SystemAudit.h"
#include "device/SystemPlatform.h"

#include <csignal>
#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace {

// Whether the grid may be drawn with the terminal's escape sequences.
bool OutputIsTerminal() {
#ifdef _WIN32
    if (_isatty(_fileno(stdout)) == 0) return false;
    // The console draws escape sequences only once asked to.
    HANDLE console = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!::GetConsoleMode(console, &mode)) return false;
    return ::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
#else
    return ::isatty(STDOUT_FILENO) != 0;
#endif
}

// Whether the reader of our output has gone: a pipe whose other end closed reports
// an error to poll at once, without our writing to it.
bool OutputGone() {
#ifdef _WIN32
    // FIXME: a pipe on Windows tells its reader's end only at the next write, which
    // then fails and ends the watch too.
    return false;
#else
    pollfd out{STDOUT_FILENO, 0, 0};
    return ::poll(&out, 1, 0) == 1 && (out.revents & (POLLERR | POLLHUP)) != 0;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = zaprix::cli::Arguments(argc, argv);
    const zaprix::cli::ConsoleText console;
    // With --simulated, the demo's boards stand in for the system's, and no lock is
    // shared with another program: nothing else can reach these boards.
    std::unique_ptr<zaprix::demo::DemoMachine> demo;
    std::unique_ptr<zaprix::device::HidPlatform> platform;
    std::unique_ptr<zaprix::device::SystemAudit> audit;
    std::unique_ptr<zaprix::device::BoardLocks> locks;
    if (zaprix::cli::AsksForSimulation(args)) {
        demo = std::make_unique<zaprix::demo::DemoMachine>();
    } else {
        platform = zaprix::device::MakeSystemPlatform();
        audit = zaprix::device::MakeSystemAudit();
        locks = zaprix::device::MakeSystemBoardLocks();
    }
    zaprix::cli::Environment environment(demo ? static_cast<zaprix::device::HidPlatform&>(demo->platform) : *platform);
    environment.locks = locks.get();
    environment.audit = demo ? static_cast<const zaprix::device::SystemAudit*>(&demo->audit) : audit.get();
    environment.outputIsTerminal = OutputIsTerminal();
    environment.interrupted = zaprix::cli::StopRequested;
    environment.outputGone = OutputGone;
    // Ctrl-C and SIGTERM stop every command between two exchanges with the board (the
    // watch at its next read, which puts the terminal back); a command tells what it
    // did and did not do.
    zaprix::cli::StopOnSignals();
#ifndef _WIN32
    // A write to a pipe nobody reads fails, and the command ends on its own terms,
    // rather than being killed mid-way.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    return zaprix::cli::Run(args, environment, std::cout, std::cerr);
}
