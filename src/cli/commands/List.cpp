/*
 * Surveys the connected interfaces once and sorts each into a usable board, an unusable interface
 * of the vendor, or one to pass over. JSON entries and text lines are gathered side by side, and
 * one of the two is printed at the end. Only usable boards that pass the filters are counted, and
 * that count decides the exit code.
 */
#include "cli/commands/Commands.h"

#include "cli/Text.h"
#include "device/Enumeration.h"
#include "device/BoardMatch.h"
#include "protocol/Version.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <set>
#include <sstream>

namespace zaprix::cli::commands {


int List(Invocation& call) {
    using nlohmann::json;
    const Options& options = call.options;
    const auto survey = device::SurveyInterfaces(call.platform);
    const auto vendorPaths = VendorPaths(call.environment.audit);
    json entries = json::array();
    std::ostringstream text;
    int boards = 0;
    for (const auto& entry : survey) {
        // A board whose serial could not be read does not enter here; it falls through to the
        // problem entries below.
        if (entry.board && entry.serial) {
            // With --serial, that board only (every one that carries it).
            if (options.serialGiven && *entry.serial != options.serial)
                continue;
            if (!options.path.empty() && entry.path != options.path) continue;
            ++boards;
            // Asked for after the filters, so boards left out of the list are not queried.
            const std::string firmware = ListedFirmware(call.platform, entry);
            entries.push_back({{"serial", *entry.serial},
                               {"vendor", Hex4(entry.vendorId)},
                               {"product", Hex4(entry.productId)},
                               {"firmware", firmware},
                               {"path", entry.path},
                               {"opened", true}});
            char line[64];
            // Firmware is padded to six characters to keep the paths aligned: "1.2" takes three
            // spaces more. snprintf cuts a text too long for the buffer.
            std::snprintf(line, sizeof line, "%s:%s  %-6s ", Hex4(entry.vendorId).c_str(),
                          Hex4(entry.productId).c_str(), firmware.c_str());
            text << Printable(*entry.serial) << "  " << line << entry.path << '\n';
            continue;
        }
        // The vendor's interfaces that are not usable boards, as the system names them.
        if (!OfTheVendor(entry, vendorPaths) || options.serialGiven) continue;
        // The first reason that fits wins: skipped as known, then not opened, then serial unread.
        // The system's error text is added only when there is one.
        const std::string why = entry.knownSkipped ? std::string("not recognised as a board")
                                : !entry.opened
                                    ? "cannot be opened" + (entry.openError.empty() ? "" : ": " + entry.openError)
                                : !entry.serial && entry.board ? std::string("its serial cannot be read")
                                                               : std::string("not recognised as a board");
        entries.push_back({{"serial", nullptr}, {"path", entry.path}, {"opened", entry.opened}, {"problem", why}});
        text << "-  " << entry.path << "  (" << why << ")\n";
    }
    if (options.json) {
        call.out << entries.dump(2) << '\n';
    } else {
        call.out << text.str();
    }
    // Unusable interfaces may have been listed and the count still be 0. With --json an empty list
    // prints as [] and the message goes to the error stream, so the output stays valid JSON.
    if (boards == 0) {
        // Said where a script's reader looks, so an empty list is never silent.
        if (options.serialGiven) {
            call.err << "zaprix: no board with the serial " << Printable(options.serial) << " is connected\n";
        } else {
            call.err << "zaprix: no usable board is connected; 'zaprix doctor' says what stands in the way\n";
        }
        return ExitNoBoard;
    }
    return ExitDone;
}

}  // namespace zaprix::cli::commands
