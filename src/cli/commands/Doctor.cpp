/*
 * Runs the diagnosis once and prints it, as one JSON object or as indented text. Both forms come
 * from the same findings, in the same order, and the exit code does not depend on the form.
 */
#include "cli/commands/Commands.h"

#include "cli/Text.h"

#include "cli/Doctor.h"

#include <nlohmann/json.hpp>

namespace zaprix::cli::commands {

int Doctor(Invocation& call) {
    using nlohmann::json;
    const Diagnosis diagnosis = Diagnose(call.platform, call.environment.audit, call.options.Wanted());
    if (call.options.json) {
        json findings = json::array();
        for (const auto& f : diagnosis.findings) {
            json fixes = json::array();
            for (const auto& fix : f.fixes) fixes.push_back({{"text", fix.text}, {"commands", fix.commands}});
            findings.push_back({{"kind", f.kind},
                                {"problem", f.problem},
                                {"summary", f.summary},
                                {"details", f.details},
                                {"fixes", std::move(fixes)}});
        }
        // The strings go in without Printable, since dump escapes control characters such as \n
        // and \x1b by JSON's own rules; escaping them before would double the backslashes.
        call.out << json{{"usable", diagnosis.usable}, {"findings", findings}}.dump(2) << '\n';
    } else {
        for (const auto& f : diagnosis.findings) {
            call.out << (f.problem ? "problem: " : "ok: ") << Printable(f.summary) << '\n';
            for (const auto& detail : f.details) call.out << "    " << Printable(detail) << '\n';
            for (const auto& fix : f.fixes) {
                call.out << "  fix: " << Printable(fix.text) << '\n';
                for (const auto& line : fix.commands) call.out << "      " << Printable(line) << '\n';
            }
        }
    }
    // Usability alone decides: a finding marked as a problem still ends in ExitDone when a board
    // can be used.
    return diagnosis.usable ? ExitDone : ExitNoBoard;
}

}  // namespace zaprix::cli::commands
