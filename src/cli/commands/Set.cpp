/*
 * Writes the NAME=VALUE settings given on the command line. Every assignment is checked before the
 * board is opened, and every gate is asked before the first write, so a mistake in the last
 * argument leaves the board as it was. The gates have to wait for the load because they depend on
 * the board's identity.
 */
#include "cli/commands/Commands.h"
#include "cli/commands/Writes.h"

#include <set>

namespace zaprix::cli::commands {

int Set(Invocation& call) {
    std::vector<Change> changes;
    std::set<std::string> named;
    for (const std::string& assignment : call.options.assignments) {
        const auto equals = assignment.find('=');
        if (equals == std::string::npos) {
            call.err << "zaprix: " << assignment << ": expected NAME=VALUE; nothing written\n";
            return ExitBadInput;
        }
        // The split is at the first '=': "rotary-start=" gives an empty value, and a second '='
        // stays part of the value.
        const std::string name = assignment.substr(0, equals);
        const std::string value = assignment.substr(equals + 1);
        const app::Setting* setting = app::FindSetting(name);
        if (setting == nullptr) {
            call.err << "zaprix: " << name << " is no setting; the settings are B1B2 ... B31B32, invert.B1 ... "
                     << "invert.B32, pulse-width, rotary-pulse, rotary-start; nothing written\n";
            return ExitBadInput;
        }
        const auto canonical = app::CanonicalValue(*setting, value);
        if (!canonical) {
            call.err << "zaprix: " << setting->name << ": \"" << value
                     << "\" is not a value; accepted: " << app::AcceptedList(*setting) << "; nothing written\n";
            return ExitBadInput;
        }
        // Keyed by the setting's own name, not the typed one. Two different values for one setting
        // could not both pass the read-back in WriteAndVerify.
        if (!named.insert(setting->name).second) {
            call.err << "zaprix: " << setting->name << " is given twice; nothing written\n";
            return ExitBadInput;
        }
        changes.push_back({setting, *canonical});
    }
    const LoadedBoard loaded = OpenAndLoad(call, LoadNeed::Complete, "nothing written");
    if (!loaded) return loaded.exit;
    for (const Change& change : changes) {
        const std::string gate = app::GateRefusal(*change.setting, loaded.state.identity);
        if (!gate.empty()) {
            call.err << "zaprix: " << gate << "; nothing written\n";
            return ExitBadInput;
        }
    }
    return WriteAndVerify(call, *loaded.board, changes);
}

}  // namespace zaprix::cli::commands
