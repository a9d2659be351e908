/*
 * Runs the board's self-diagnostic and reports its verdict as text or JSON. The board is loaded
 * for its identity first, because the firmware version decides whether the test is asked for at
 * all. A verdict of 0 is a pass and gives ExitDone; a failed test, a missing answer and firmware
 * that is too old all end with ExitBoardFailed.
 */
#include "cli/commands/Commands.h"

#include "protocol/SelfTest.h"
#include "protocol/Version.h"

#include <nlohmann/json.hpp>

namespace zaprix::cli::commands {

int SelfTest(Invocation& call) {
    const LoadedBoard loaded = OpenAndLoad(call, LoadNeed::Identity, "no self-diagnostic run");
    if (!loaded) return loaded.exit;
    const auto& identity = loaded.state.identity;
    // versionKnown is tested first, so an unknown version is refused without its number being
    // looked at.
    if (!identity.versionKnown || !protocol::SelfTestGate(identity.versionNumber)) {
        call.err << "zaprix: the self-diagnostic needs firmware 1.3 or later; "
                 << (identity.versionKnown ? "this board has " + Firmware(identity)
                                           : std::string("the board did not tell its version"))
                 << '\n';
        return ExitBoardFailed;
    }
    // The last point to stop before the test is asked of the board.
    if (call.environment.interrupted()) {
        call.err << "zaprix: interrupted; no self-diagnostic run\n";
        return ExitBoardFailed;
    }
    const app::SelfTestOutcome outcome = loaded.board->Session().SelfTest();
    if (!outcome.answered) {
        call.err << "zaprix: the board gave no verdict\n";
        return ExitBoardFailed;
    }
    const std::string verdict = protocol::SelfTestVerdict(outcome.verdict);
    const std::string raw = protocol::SelfTestRawLine(outcome.reportId, outcome.verdict);
    if (call.options.json) {
        call.out << nlohmann::json{{"verdict", verdict}, {"passed", outcome.verdict == 0}, {"raw", raw}}.dump(2)
                 << '\n';
    } else {
        call.out << verdict << '\n';
        if (call.options.verbose) call.out << "raw reply: " << raw << '\n';
    }
    return outcome.verdict == 0 ? ExitDone : ExitBoardFailed;
}

}  // namespace zaprix::cli::commands
