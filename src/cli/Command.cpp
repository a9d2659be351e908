#include "cli/Command.h"

#include "app/Settings.h"
#include "cli/Text.h"
#include "device/Enumeration.h"
#include "protocol/Version.h"

namespace zaprix::cli {

LoadedBoard OpenAndLoad(Invocation& call, LoadNeed need, const std::string& nothingDone) {
    LoadedBoard loaded;
    const auto wanted = call.options.Wanted();
    const auto serial = ChooseSerial(device::SurveyInterfaces(call.platform), wanted);
    if (!serial) {
        if (wanted) {
            call.err << "zaprix: no board with the serial " << Printable(*wanted) << " is connected";
        } else {
            call.err << "zaprix: no board is connected";
        }
        call.err << "; 'zaprix list' shows the boards, 'zaprix doctor' says what stands in the way\n";
        loaded.exit = ExitNoBoard;
        return loaded;
    }
    auto board = std::make_unique<OpenBoard>(call.platform, *serial, call.environment.locks);
    if (!board->Connected()) {
        call.err << "zaprix: board " << Printable(Shown(*serial)) << " could not be opened; 'zaprix doctor' says why\n";
        loaded.exit = ExitNoBoard;
        return loaded;
    }
    board->Session().SetStopCheck(call.environment.interrupted);
    loaded.state = board->Session().Load();
    const app::LoadOutcome& outcome = loaded.state.outcome;
    if (outcome.end == app::LoadEnd::Interrupted ||
        (need == LoadNeed::Complete && !outcome.Complete())) {
        call.err << "zaprix: " << LoadEndText(outcome) << "; " << nothingDone << '\n';
        loaded.exit = ExitBoardFailed;
        return loaded;
    }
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
    return "the board's settings could not be read: " + outcome.ExchangeName() + " failed" +
           (outcome.errorText.empty() ? std::string() : " (" + Printable(outcome.errorText) + ")");
}

std::string Firmware(const app::BoardIdentity& identity) {
    return identity.versionKnown ? protocol::VersionLabel(identity.versionNumber) : std::string("unknown");
}

bool NothingArrived(const app::StoredSettings& stored) {
    for (const app::Setting& setting : app::AllSettings()) {
        if (app::StoredByte(setting, stored)) return false;
    }
    return true;
}

}  // namespace zaprix::cli
