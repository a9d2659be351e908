#pragma once
// zaprix, the command line beside the window: list, doctor, show, set, backup,
// restore, selftest and watch, on the same board session the window uses. The
// program composes it on the system's platform; the tests on the simulated one.
//
// Exit codes: 0 done; 1 the board refused or failed; 2 bad usage or bad input;
// 3 no usable board.

#include "device/BoardLock.h"
#include "device/HidPlatform.h"
#include "device/SystemAudit.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace zaprix::cli {

inline constexpr int ExitDone = 0, ExitBoardFailed = 1, ExitBadInput = 2, ExitNoBoard = 3;

struct Environment {
    explicit Environment(device::HidPlatform& hidPlatform) : platform(hidPlatform) {}

    device::HidPlatform& platform;
    // The board locks every program of ours takes for each exchange; none: alone.
    device::BoardLocks* locks = nullptr;
    // What the system tells about nodes and rules, for doctor; none where it has nothing.
    const device::SystemAudit* audit = nullptr;

    // watch: whether the output is a terminal it may draw on, the end the user asks
    // for (Ctrl-C), and the pause between two reads.
    bool outputIsTerminal = false;
    std::function<bool()> interrupted = [] { return false; };
    // Whether the output has gone away (the reader of a pipe ended, as head does after
    // its lines): watch then ends at once rather than at its next line.
    std::function<bool()> outputGone = [] { return false; };
    std::function<void(std::chrono::milliseconds)> pause;

    // backup: the time written into the file, and a hook between the temporary file
    // being complete and its rename over the target (an interruption lands there).
    std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
    std::function<void(const std::filesystem::path& temporary)> beforeRename;
};

// Whether the words ask for the demo's simulated boards (--simulated, before or after
// the command): the program then composes the command line on them instead of the
// system's platform.
[[nodiscard]] bool AsksForSimulation(const std::vector<std::string>& args);

// args without the program's name.
int Run(const std::vector<std::string>& args, Environment& environment, std::ostream& out, std::ostream& err);

}  // namespace zaprix::cli
