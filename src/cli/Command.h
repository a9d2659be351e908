#pragma once
// What every command of zaprix is given, and the open-and-load that each command on
// one board begins with: the board chosen as the window chooses it (or by --serial),
// opened, and loaded once.

#include "app/BoardSession.h"
#include "cli/Board.h"
#include "cli/Cli.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zaprix::cli {

struct Options {
    std::string serial;
    bool serialGiven = false;
    bool json = false;
    bool verbose = false;
    std::vector<std::string> assignments;
    std::string file;
    bool force = false;
    bool dryRun = false;
    bool simulated = false;

    [[nodiscard]] std::optional<std::string> Wanted() const {
        return serialGiven ? std::optional<std::string>(serial) : std::nullopt;
    }
};

struct Invocation {
    device::HidPlatform& platform;  // under -v, the one that reports each failed call
    Environment& environment;
    const Options& options;
    std::ostream& out;
    std::ostream& err;
};

struct LoadedBoard {
    int exit = ExitDone;  // how the command ends when no board could be used
    std::unique_ptr<OpenBoard> board;
    app::BoardState state;

    explicit operator bool() const { return board != nullptr; }
};

// The board open and loaded; else none, with the reason printed.
[[nodiscard]] LoadedBoard OpenAndLoad(Invocation& call);

// The firmware as the window labels it, "unknown" when the board did not tell.
[[nodiscard]] std::string Firmware(const app::BoardIdentity& identity);
// No page carried any setting.
[[nodiscard]] bool NothingArrived(const app::StoredSettings& stored);

}  // namespace zaprix::cli
