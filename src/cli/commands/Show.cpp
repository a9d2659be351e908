/*
 * Prints a board's identity and settings as text or JSON. One pass over the settings gathers both
 * forms together with the names of those the board did not send, and the json option picks the
 * form afterwards. What was read is printed before the load's outcome is judged, so a load that
 * broke off still shows its settings and then ends with a message and ExitBoardFailed.
 */
#include "cli/commands/Commands.h"

#include "app/Settings.h"
#include "cli/Text.h"

#include <nlohmann/json.hpp>

#include <sstream>

namespace zaprix::cli::commands {

int Show(Invocation& call) {
    using nlohmann::json;
    const LoadedBoard loaded = OpenAndLoad(call, LoadNeed::Identity, "nothing shown");
    if (!loaded) return loaded.exit;
    const app::BoardState& state = loaded.state;
    const auto& identity = state.identity;
    json settings = json::object();
    json notSent = json::array();
    std::ostringstream lines;
    std::vector<std::string> missing;
    for (const app::Setting& setting : app::AllSettings()) {
        const auto byte = app::StoredByte(setting, state.settings);
        if (!byte) {
            missing.push_back(setting.name);
            notSent.push_back(setting.name);
            continue;
        }
        const auto text = app::ByteText(setting, *byte);
        // The raw byte stands beside the text, so a byte with no entry in the window has a null
        // value yet differs from a setting that never arrived, which is listed under "not-sent"
        // instead.
        settings[setting.name] = {{"byte", *byte}, {"value", text ? json(*text) : json(nullptr)}};
        lines << "  " << setting.name << '=';
        if (text) {
            lines << *text;
        } else {
            // Without the cast an 8-bit value would go to the stream as a character, 65 as "A".
            lines << "(byte " << static_cast<int>(*byte) << ": no entry in the window)";
        }
        const std::string gate = app::GateRefusal(setting, identity);
        // A gate is just a remark here: the value is shown all the same, and the JSON does not
        // carry the remark.
        if (!gate.empty()) lines << "   (the window keeps it disabled: " << gate << ")";
        lines << '\n';
    }
    const std::string serial = loaded.board->Serial();
    if (call.options.json) {
        // Identity fields the board did not give become null, so the same keys are there for every
        // board.
        json document = {{"serial", serial},
                         {"manufacturer", identity.manufacturer ? json(*identity.manufacturer) : json(nullptr)},
                         {"product", identity.product ? json(*identity.product) : json(nullptr)},
                         {"firmware", identity.versionKnown ? json(Firmware(identity)) : json(nullptr)},
                         {"settings", settings},
                         {"not-sent", notSent}};
        call.out << document.dump(2) << '\n';
    } else {
        auto& out = call.out;
        out << "Manufacturer: " << (identity.manufacturer ? Printable(*identity.manufacturer) : "(not sent)") << '\n';
        out << "Product:      " << (identity.product ? Printable(*identity.product) : "(not sent)") << '\n';
        out << "Serial:       " << Printable(serial) << '\n';
        out << "Firmware:     " << Firmware(identity) << '\n';
        out << "Settings:\n" << lines.str();
        if (!missing.empty()) {
            out << "Not sent by the board:";
            for (const auto& name : missing) out << ' ' << name;
            out << '\n';
        }
    }
    // Asked before NothingArrived, so a load that broke off is told by its own cause, and the
    // message below is left for a complete load that brought no settings.
    if (!state.outcome.Complete()) {
        call.err << "zaprix: " << LoadEndText(state.outcome) << "; the settings shown are those read before it\n";
        return ExitBoardFailed;
    }
    if (NothingArrived(state.settings)) {
        call.err << "zaprix: the board sent none of its settings\n";
        return ExitBoardFailed;
    }
    return ExitDone;
}

}  // namespace zaprix::cli::commands
