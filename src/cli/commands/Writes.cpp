#include "cli/commands/Writes.h"

#include <algorithm>
#include <array>

namespace zaprix::cli::commands {

int WriteAndVerify(OpenBoard& board, const std::vector<Change>& changes, std::ostream& out, std::ostream& err) {
    app::BoardSession& session = board.Session();
    if (board.Link().Capabilities.FeatureReportByteLength < 4) {
        err << "zaprix: the board's feature report (" << board.Link().Capabilities.FeatureReportByteLength
            << " bytes) cannot carry a setting write; nothing written\n";
        return ExitBoardFailed;
    }
    std::vector<std::string> refused;
    for (const Change& change : changes) {
        if (!app::Write(session, *change.setting, app::ValueByte(*change.setting, change.value)).Written()) {
            refused.push_back(change.setting->name);
        }
    }
    const app::BoardState after = session.Load();
    int failures = 0;
    for (const Change& change : changes) {
        const auto byte = app::StoredByte(*change.setting, after.settings);
        const auto reads = byte ? app::ByteText(*change.setting, *byte) : std::nullopt;
        const bool wasRefused = std::find(refused.begin(), refused.end(), change.setting->name) != refused.end();
        if (reads && *reads == change.value) {
            out << change.setting->name << '=' << change.value << '\n';
            continue;
        }
        ++failures;
        err << "zaprix: " << change.setting->name << ": ";
        if (wasRefused) err << "the board refused the write; ";
        if (!byte) {
            err << "the board did not send it back\n";
        } else {
            err << "the board reads " << (reads ? *reads : "byte " + std::to_string(*byte)) << ", not " << change.value
                << '\n';
        }
    }
    return failures == 0 ? ExitDone : ExitBoardFailed;
}

}  // namespace zaprix::cli::commands
