#include "cli/Command.h"

#include "app/Settings.h"
#include "cli/Text.h"
#include "device/Enumeration.h"
#include "protocol/Version.h"

namespace zaprix::cli {

LoadedBoard OpenAndLoad(Invocation& call) {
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
    loaded.state = board->Session().Load();
    loaded.board = std::move(board);
    return loaded;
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
