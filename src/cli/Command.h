#pragma once
// What every command of zaprix is given, and the open-and-load that each command on
// one board begins with: the board chosen as the window chooses it (or by --serial),
// opened, and loaded once.

#include "app/BoardSession.h"
#include "cli/Board.h"
#include "cli/Cli.h"
#include "device/Enumeration.h"

#include <memory>
#include <optional>
#include <set>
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
    std::string path;  // --path: the board at this device path, as list prints it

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

// What a command needs of the load it begins with. Only a complete load says what the
// board holds, so a command that writes a file or the board from it needs one; an
// interrupted load ends every command.
enum class LoadNeed { Identity, Complete };

// Which board a command acts on: by --path, by --serial, or the one the window opens.
// A serial two boards carry is no choice: the command refuses (exit 2) and names the
// paths to pick one by. Nothing, with the reason printed and `exit` set, when no board
// can be chosen.
[[nodiscard]] std::optional<device::BoardChoice> ChooseBoard(Invocation& call,
                                                            const std::vector<device::InterfaceFinding>& survey,
                                                            int& exit);

// The board open and loaded, the load stopped between two exchanges when the user
// asks to stop; else none, with the reason printed, ending in `nothingDone` ("no
// backup written").
[[nodiscard]] LoadedBoard OpenAndLoad(Invocation& call, LoadNeed need, const std::string& nothingDone);

// How a load that did not complete ended, in the user's words: "the board's settings
// could not be read: page 3 of 8 of the read-back failed (Connection timed out)".
[[nodiscard]] std::string LoadEndText(const app::LoadOutcome& outcome);

// The paths the system names as the board vendor's interfaces, for list, doctor and the
// message of a command that found no board.
[[nodiscard]] std::set<std::string> VendorPaths(const device::SystemAudit* audit);
// Whether an interface of the survey is one of the board vendor's, as far as anything
// tells: its identity, the system's view, or (on Windows, for one that did not open)
// its path.
[[nodiscard]] bool OfTheVendor(const device::InterfaceFinding& entry, const std::set<std::string>& vendorPaths);

// The firmware of a listed board as show tells it: "unknown" when the board does not
// answer for its strings (a board without its USB descriptors, as uhid's).
[[nodiscard]] std::string ListedFirmware(device::HidPlatform& platform, const device::InterfaceFinding& entry);

// The firmware as the window labels it, "unknown" when the board did not tell.
[[nodiscard]] std::string Firmware(const app::BoardIdentity& identity);
// No page carried any setting.
[[nodiscard]] bool NothingArrived(const app::StoredSettings& stored);

}  // namespace zaprix::cli
