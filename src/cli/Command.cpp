/*
 * Gets a command from its options to an open, loaded board, and words the failures on the way.
 * OpenAndLoad surveys the interfaces, has ChooseBoard settle on one board, opens it and loads it;
 * the first step to fail prints its reason, sets the exit code and returns without a board. The
 * remaining functions tell whose interface an entry is, what firmware to show and how a load
 * ended.
 */
#include "cli/Command.h"

#include "app/Settings.h"
#include "cli/Text.h"
#include "device/BoardMatch.h"
#include "device/Enumeration.h"
#include "protocol/Version.h"

#include <array>

namespace zaprix::cli {

namespace {

// Why no board could be chosen, in the user's words: a board that is there but cannot
// be opened is not "no board".
void TellNoBoard(Invocation& call, const std::vector<device::InterfaceFinding>& survey) {
    const auto wanted = call.options.Wanted();
    const auto vendorPaths = VendorPaths(call.environment.audit);
    const device::InterfaceFinding* unusable = nullptr;
    for (const auto& entry : survey) {
        // The first interface of the vendor that lacks the board mark or a serial, and so could
        // not be chosen, is the one to explain.
        if (!(entry.board && entry.serial) && OfTheVendor(entry, vendorPaths)) {
            unusable = &entry;
            break;
        }
    }
    if (wanted) {
        call.err << "zaprix: no board with the serial " << Printable(*wanted) << " is connected";
    } else if (unusable != nullptr && !unusable->opened && !unusable->knownSkipped) {
        // Entries marked knownSkipped do not come here even if they were not opened; they get the
        // next message, so a skip is not reported as a failure to open.
        call.err << "zaprix: a board is connected at " << unusable->path << " but cannot be opened"
                 << (unusable->openError.empty() ? "" : " (" + Printable(unusable->openError) + ")");
    } else if (unusable != nullptr) {
        call.err << "zaprix: no usable board: the interface of the board's vendor at " << unusable->path
                 << (unusable->board ? " does not tell its serial" : " is not recognised as a board");
    } else {
        call.err << "zaprix: no board is connected";
    }
    call.err << "; 'zaprix list' shows the boards, 'zaprix doctor' says what stands in the way\n";
}

bool Carries(const device::InterfaceFinding& board, const std::string& serial) {
    return *board.serial == serial;
}

}  // namespace

std::optional<device::BoardChoice> ChooseBoard(Invocation& call, const std::vector<device::InterfaceFinding>& survey,
                                               int& exit) {
    const Options& options = call.options;
    const auto boards = device::Boards(survey);
    // A path decides alone unless a serial is given too; then both must fit the same board.
    if (!options.path.empty()) {
        for (const auto* board : boards) {
            if (board->path == options.path && (!options.serialGiven || Carries(*board, options.serial)))
                return device::BoardChoice{*board->serial, board->path};
        }
        call.err << "zaprix: no board" << (options.serialGiven ? " with the serial " + Printable(options.serial) : "")
                 << " is at " << Printable(options.path) << "; 'zaprix list' shows the boards and their paths\n";
        exit = ExitNoBoard;
        return std::nullopt;
    }
    const auto serial = ChooseSerial(survey, options.Wanted());
    if (!serial) {
        TellNoBoard(call, survey);
        exit = ExitNoBoard;
        return std::nullopt;
    }
    // Counts the boards that share the chosen serial, also when the serial was picked by default.
    // With one, its path goes into the choice beside the serial; with two, the command ends with
    // exit 2.
    std::vector<std::string> paths;
    for (const auto* board : boards) {
        if (*board->serial == *serial) paths.push_back(board->path);
    }
    if (paths.size() > 1) {
        // Opened by serial alone, the first would be taken, and the other never reached.
        call.err << "zaprix: " << paths.size() << " boards have the serial " << Printable(*serial) << ":";
        for (const auto& path : paths) call.err << ' ' << path;
        call.err << "; pick one with --path, e.g. --path " << paths.back() << '\n';
        exit = ExitBadInput;
        return std::nullopt;
    }
    return device::BoardChoice{*serial, paths.empty() ? std::nullopt : std::optional<std::string>(paths.front())};
}

std::set<std::string> VendorPaths(const device::SystemAudit* audit) {
    std::set<std::string> paths;
    // With no audit the set is empty, and OfTheVendor goes by the entry itself.
    if (audit == nullptr) return paths;
    for (const auto& facts : audit->VendorInterfaces(device::BoardVendorId)) paths.insert(facts.path);
    return paths;
}

bool OfTheVendor(const device::InterfaceFinding& entry, const std::set<std::string>& vendorPaths) {
    // Three signs, any of which is enough. The entry's vendorId counts only once attributesRead or
    // knownSkipped is set. The path is searched only for an entry that did not open, in lower
    // case, so a path with VID_ matches too.
    return vendorPaths.count(entry.path) != 0 ||
           ((entry.attributesRead || entry.knownSkipped) && entry.vendorId == device::BoardVendorId) ||
           (!entry.opened && Lower(entry.path).find("vid_" + Hex4(device::BoardVendorId)) != std::string::npos);
}

// The firmware as show tells it: the version counts only when the board answers for
// its strings (a board on a bus without its USB descriptors does not), so the two
// commands never disagree.
std::string ListedFirmware(device::HidPlatform& platform, const device::InterfaceFinding& entry) {
    using namespace device;
    SecurityRecord security;
    security.nLength = platform.SecurityRecordSize();
    // A handle of its own, closed again before returning; an entry that cannot be opened is
    // unknown as well.
    const Handle handle = platform.CreateFileA(entry.path, Access::GenericRead | Access::GenericWrite,
                                               Share::Read | Share::Write, &security, Disposition::OpenExisting,
                                               FileFlags::None);
    if (handle == InvalidHandle) return "unknown";
    std::array<std::uint8_t, StringBufferSize> strings{};
    // Only whether the string arrives matters; its text is thrown away.
    const bool answered = platform.HidD_GetManufacturerString(handle, strings.data(), StringQueryLength) != 0;
    (void)platform.CloseHandle(handle);
    return answered ? protocol::VersionLabel(entry.versionNumber) : std::string("unknown");
}

LoadedBoard OpenAndLoad(Invocation& call, LoadNeed need, const std::string& nothingDone) {
    LoadedBoard loaded;
    const auto survey = device::SurveyInterfaces(call.platform);
    const auto choice = ChooseBoard(call, survey, loaded.exit);
    if (!choice) return loaded;
    auto board = std::make_unique<OpenBoard>(call.platform, *choice, call.environment.locks);
    if (!board->Connected()) {
        call.err << "zaprix: board " << Printable(choice->serial) << " could not be opened; 'zaprix doctor' says why\n";
        loaded.exit = ExitNoBoard;
        return loaded;
    }
    // Must be set before Load, which is what it can stop.
    board->Session().SetStopCheck(call.environment.interrupted);
    loaded.state = board->Session().Load();
    const app::LoadOutcome& outcome = loaded.state.outcome;
    // Under Identity a load that failed part way still goes through, with whatever state it
    // brought; under Complete it does not. On this return the local board is destroyed and so
    // closed, while loaded.state keeps the outcome.
    if (outcome.end == app::LoadEnd::Interrupted ||
        (need == LoadNeed::Complete && !outcome.Complete())) {
        call.err << "zaprix: " << LoadEndText(outcome) << "; " << nothingDone << '\n';
        loaded.exit = ExitBoardFailed;
        return loaded;
    }
    // Handed over last, so LoadedBoard tests true only after every step passed.
    loaded.board = std::move(board);
    return loaded;
}

std::string LoadEndText(const app::LoadOutcome& outcome) {
    switch (outcome.end) {
    case app::LoadEnd::Complete: return "the board's settings were read";
    case app::LoadEnd::NoBoard: return "no board is open";
    case app::LoadEnd::Interrupted:
        return "interrupted while the board's settings were read, before " + outcome.ExchangeName();
    case app::LoadEnd::Failed: break;
    }
    // Reached for Failed; the error text is added in brackets only when there is one.
    return "the board's settings could not be read: " + outcome.ExchangeName() + " failed" +
           (outcome.errorText.empty() ? std::string() : " (" + Printable(outcome.errorText) + ")");
}

std::string Firmware(const app::BoardIdentity& identity) {
    return identity.versionKnown ? protocol::VersionLabel(identity.versionNumber) : std::string("unknown");
}

bool NothingArrived(const app::StoredSettings& stored) {
    // A single setting found is enough for false, so a partly read board does not count as empty.
    for (const app::Setting& setting : app::AllSettings()) {
        if (app::StoredByte(setting, stored)) return false;
    }
    return true;
}

}  // namespace zaprix::cli
