#include "cli/Cli.h"

#include "cli/AtomicFile.h"
#include "cli/Backup.h"
#include "cli/Board.h"
#include "cli/Doctor.h"
#include "cli/Tracing.h"
#include "cli/Watch.h"
#include "device/BoardMatch.h"
#include "device/Enumeration.h"
#include "protocol/SelfTest.h"
#include "protocol/Version.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#ifndef ZAPRIX_VERSION
#define ZAPRIX_VERSION "unknown"
#endif

namespace zaprix::cli {

namespace {

using nlohmann::json;

struct Options {
    std::string serial;
    bool serialGiven = false;
    bool json = false;
    bool verbose = false;
    std::vector<std::string> assignments;
    std::string file;
    bool force = false;
    bool dryRun = false;
};

std::string Hex4(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

std::string Firmware(const app::BoardIdentity& identity) {
    return identity.versionKnown ? protocol::VersionLabel(identity.versionNumber) : std::string("unknown");
}

// Everything a command on one board does in common: the choice of the board as the
// window makes it, the open, the load.
class Command {
public:
    Command(device::HidPlatform& platform, device::BoardLocks* locks, const Options& options, std::ostream& out,
            std::ostream& err)
        : platform_(platform), locks_(locks), options_(options), out_(out), err_(err) {}

    // Nothing when no board can be used; the reason is printed.
    OpenBoard* Open() {
        const auto survey = device::SurveyInterfaces(platform_);
        const auto wanted = options_.serialGiven ? std::optional<std::string>(options_.serial) : std::nullopt;
        const auto serial = ChooseSerial(survey, wanted);
        if (!serial) {
            if (wanted) {
                err_ << "zaprix: no board with the serial " << *wanted << " is connected";
            } else {
                err_ << "zaprix: no board is connected";
            }
            err_ << "; 'zaprix list' shows the boards, 'zaprix doctor' says what stands in the way\n";
            return nullptr;
        }
        board_ = std::make_unique<OpenBoard>(platform_, *serial, locks_);
        if (!board_->Connected()) {
            err_ << "zaprix: board " << Shown(*serial) << " could not be opened; 'zaprix doctor' says why\n";
            return nullptr;
        }
        return board_.get();
    }

    std::ostream& out() { return out_; }
    std::ostream& err() { return err_; }

private:
    device::HidPlatform& platform_;
    device::BoardLocks* locks_;
    const Options& options_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<OpenBoard> board_;
};

bool NothingArrived(const app::StoredSettings& stored) {
    for (const Setting& setting : AllSettings()) {
        if (StoredByte(setting, stored)) return false;
    }
    return true;
}

// --- list ---

int List(device::HidPlatform& platform, const device::SystemAudit* audit, const Options& options,
         std::ostream& out) {
    const auto survey = device::SurveyInterfaces(platform);
    std::set<std::string> vendorPaths;
    if (audit != nullptr) {
        for (const auto& facts : audit->VendorInterfaces(device::BoardVendorId)) vendorPaths.insert(facts.path);
    }
    json entries = json::array();
    std::ostringstream text;
    int boards = 0;
    for (const auto& entry : survey) {
        if (entry.board && entry.serial) {
            // With --serial, that board only (every one that carries it).
            if (options.serialGiven && *entry.serial != options.serial && Shown(*entry.serial) != options.serial)
                continue;
            ++boards;
            const std::string firmware = protocol::VersionLabel(entry.versionNumber);
            entries.push_back({{"serial", Shown(*entry.serial)},
                               {"vendor", Hex4(entry.vendorId)},
                               {"product", Hex4(entry.productId)},
                               {"firmware", firmware},
                               {"path", entry.path},
                               {"opened", true}});
            char line[64];
            std::snprintf(line, sizeof line, "%s:%s  %-6s ", Hex4(entry.vendorId).c_str(),
                          Hex4(entry.productId).c_str(), firmware.c_str());
            text << Shown(*entry.serial) << "  " << line << entry.path << '\n';
            continue;
        }
        // The vendor's interfaces that did not open, as the system names them.
        std::string lowered = entry.path;
        for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const bool vendor = vendorPaths.count(entry.path) != 0 ||
                            (entry.attributesRead && entry.vendorId == device::BoardVendorId) ||
                            lowered.find("vid_" + Hex4(device::BoardVendorId)) != std::string::npos;
        if (!vendor || options.serialGiven) continue;
        const std::string why = entry.knownSkipped ? std::string("not recognised as a board")
                                : !entry.opened
                                    ? "cannot be opened" + (entry.openError.empty() ? "" : ": " + entry.openError)
                                : !entry.serial && entry.board ? std::string("its serial cannot be read")
                                                               : std::string("not recognised as a board");
        entries.push_back({{"serial", nullptr}, {"path", entry.path}, {"opened", entry.opened}, {"problem", why}});
        text << "-  " << entry.path << "  (" << why << ")\n";
    }
    if (options.json) {
        out << entries.dump(2) << '\n';
    } else {
        out << text.str();
    }
    return boards > 0 ? ExitDone : ExitNoBoard;
}

// --- show ---

int Show(Command& command, const Options& options) {
    OpenBoard* board = command.Open();
    if (board == nullptr) return ExitNoBoard;
    const app::BoardState state = board->Session().Load();
    const auto& identity = state.identity;
    json settings = json::object();
    json notSent = json::array();
    std::ostringstream lines;
    std::vector<std::string> missing;
    for (const Setting& setting : AllSettings()) {
        const auto byte = StoredByte(setting, state.settings);
        if (!byte) {
            missing.push_back(setting.name);
            notSent.push_back(setting.name);
            continue;
        }
        const auto text = ByteText(setting, *byte);
        settings[setting.name] = {{"byte", *byte}, {"value", text ? json(*text) : json(nullptr)}};
        lines << "  " << setting.name << '=';
        if (text) {
            lines << *text;
        } else {
            lines << "(byte " << static_cast<int>(*byte) << ": no entry in the window)";
        }
        const std::string gate = GateRefusal(setting, identity);
        if (!gate.empty()) lines << "   (the window keeps it disabled: " << gate << ")";
        lines << '\n';
    }
    if (options.json) {
        json document = {{"serial", Shown(board->Serial())},
                         {"manufacturer", identity.manufacturer ? json(Shown(*identity.manufacturer)) : json(nullptr)},
                         {"product", identity.product ? json(Shown(*identity.product)) : json(nullptr)},
                         {"firmware", identity.versionKnown ? json(Firmware(identity)) : json(nullptr)},
                         {"settings", settings},
                         {"not-sent", notSent}};
        command.out() << document.dump(2) << '\n';
    } else {
        auto& out = command.out();
        out << "Manufacturer: " << (identity.manufacturer ? Shown(*identity.manufacturer) : "(not sent)") << '\n';
        out << "Product:      " << (identity.product ? Shown(*identity.product) : "(not sent)") << '\n';
        out << "Serial:       " << Shown(board->Serial()) << '\n';
        out << "Firmware:     " << Firmware(identity) << '\n';
        out << "Settings:\n" << lines.str();
        if (!missing.empty()) {
            out << "Not sent by the board:";
            for (const auto& name : missing) out << ' ' << name;
            out << '\n';
        }
    }
    if (NothingArrived(state.settings)) {
        command.err() << "zaprix: the board sent none of its settings\n";
        return ExitBoardFailed;
    }
    return ExitDone;
}

// --- set and restore share the writes and the read-back ---

struct Change {
    const Setting* setting = nullptr;
    std::string value;  // the window's text
};

// Writes the changes as the window's controls send them, then reads the board back
// once and names what it did not take.
int WriteAndVerify(OpenBoard& board, const std::vector<Change>& changes, std::ostream& out, std::ostream& err) {
    app::BoardSession& session = board.Session();
    if (board.Link().Capabilities.FeatureReportByteLength < 4) {
        err << "zaprix: the board's feature report (" << board.Link().Capabilities.FeatureReportByteLength
            << " bytes) cannot carry a setting write; nothing written\n";
        return ExitBoardFailed;
    }
    std::vector<std::string> refused;
    for (const Change& change : changes) {
        if (!app::Write(session, *change.setting, ValueByte(*change.setting, change.value)).Written()) {
            refused.push_back(change.setting->name);
        }
    }
    const app::BoardState after = session.Load();
    int failures = 0;
    for (const Change& change : changes) {
        const auto byte = StoredByte(*change.setting, after.settings);
        const auto reads = byte ? ByteText(*change.setting, *byte) : std::nullopt;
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

int Set(Command& command, const Options& options) {
    std::vector<Change> changes;
    std::set<std::string> named;
    for (const std::string& assignment : options.assignments) {
        const auto equals = assignment.find('=');
        if (equals == std::string::npos) {
            command.err() << "zaprix: " << assignment << ": expected NAME=VALUE; nothing written\n";
            return ExitBadInput;
        }
        const std::string name = assignment.substr(0, equals);
        const std::string value = assignment.substr(equals + 1);
        const Setting* setting = FindSetting(name);
        if (setting == nullptr) {
            command.err() << "zaprix: " << name << " is no setting; the settings are B1B2 ... B31B32, invert.B1 ... "
                          << "invert.B32, pulse-width, rotary-pulse, rotary-start; nothing written\n";
            return ExitBadInput;
        }
        const auto canonical = CanonicalValue(*setting, value);
        if (!canonical) {
            command.err() << "zaprix: " << setting->name << ": \"" << value
                          << "\" is not a value; accepted: " << AcceptedList(*setting) << "; nothing written\n";
            return ExitBadInput;
        }
        if (!named.insert(setting->name).second) {
            command.err() << "zaprix: " << setting->name << " is given twice; nothing written\n";
            return ExitBadInput;
        }
        changes.push_back({setting, *canonical});
    }
    OpenBoard* board = command.Open();
    if (board == nullptr) return ExitNoBoard;
    const app::BoardState state = board->Session().Load();
    for (const Change& change : changes) {
        const std::string gate = GateRefusal(*change.setting, state.identity);
        if (!gate.empty()) {
            command.err() << "zaprix: " << gate << "; nothing written\n";
            return ExitBadInput;
        }
    }
    return WriteAndVerify(*board, changes, command.out(), command.err());
}

// --- backup and restore ---

int Backup(Command& command, const Options& options, Environment& environment) {
    std::error_code ec;
    if (!options.force && std::filesystem::exists(options.file, ec)) {
        command.err() << "zaprix: " << options.file << " exists; --force replaces it\n";
        return ExitBadInput;
    }
    OpenBoard* board = command.Open();
    if (board == nullptr) return ExitNoBoard;
    const app::BoardState state = board->Session().Load();
    if (NothingArrived(state.settings)) {
        command.err() << "zaprix: the board sent none of its settings; no backup written\n";
        return ExitBoardFailed;
    }
    const std::string text = BackupText(state, Shown(board->Serial()), environment.now());
    const std::string error = WriteAtomically(options.file, text, options.force, environment.beforeRename);
    if (!error.empty()) {
        command.err() << "zaprix: " << error << "; no backup written\n";
        return ExitBadInput;
    }
    int kept = 0;
    std::string missing;
    for (const Setting& setting : AllSettings()) {
        if (StoredByte(setting, state.settings)) {
            ++kept;
        } else {
            missing += " " + setting.name;
        }
    }
    command.out() << "backed up " << kept << " settings of board " << Shown(board->Serial()) << " to " << options.file
                  << '\n';
    if (!missing.empty()) command.out() << "not sent by the board, so not in the backup:" << missing << '\n';
    return ExitDone;
}

int Restore(Command& command, const Options& options) {
    std::ifstream in(options.file, std::ios::binary);
    if (!in) {
        command.err() << "zaprix: cannot read " << options.file << "; nothing sent\n";
        return ExitBadInput;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const auto read = ReadBackup(buffer.str());
    if (const auto* error = std::get_if<std::string>(&read)) {
        command.err() << "zaprix: " << options.file << ": " << *error << "; nothing sent\n";
        return ExitBadInput;
    }
    const BackupContents& contents = std::get<BackupContents>(read);

    OpenBoard* board = command.Open();
    if (board == nullptr) return ExitNoBoard;
    const app::BoardState state = board->Session().Load();
    const auto& identity = state.identity;
    const std::string serial = Shown(board->Serial());
    const bool otherBoard = contents.serial != serial;
    const bool otherFirmware = contents.versionNumber
                                   ? (!identity.versionKnown || *contents.versionNumber != identity.versionNumber)
                                   : contents.firmware != (identity.versionKnown ? Firmware(identity) : "");
    if (otherBoard || otherFirmware) {
        const std::string from = "board " + contents.serial + " (firmware " +
                                 (contents.firmware.empty() ? std::string("unknown") : contents.firmware) + ")";
        const std::string onto = "board " + serial + " (firmware " + Firmware(identity) + ")";
        if (!options.force) {
            command.err() << "zaprix: " << options.file << " is a backup of " << from << "; this is " << onto
                          << "; --force restores it anyway; nothing sent\n";
            return ExitBadInput;
        }
        command.out() << "restoring a backup of " << from << " onto " << onto << ", as --force asks\n";
    }

    std::vector<Change> changes;
    std::vector<std::string> notes;
    for (const RestoreEntry& entry : contents.settings) {
        const Setting& setting = *entry.setting;
        if (!entry.value) {
            notes.push_back(setting.name + ": the backup's byte " + std::to_string(*entry.byte) +
                            " has no entry in the window; left as the board holds it");
            continue;
        }
        const auto byte = StoredByte(setting, state.settings);
        const auto now = byte ? ByteText(setting, *byte) : std::nullopt;
        if (now && *now == *entry.value) continue;
        const std::string gate = GateRefusal(setting, identity);
        if (!gate.empty()) {
            if (!options.force) {
                command.err() << "zaprix: " << gate << "; --force restores the rest without it; nothing sent\n";
                return ExitBadInput;
            }
            notes.push_back(setting.name + " not restored: " + gate);
            continue;
        }
        changes.push_back({&setting, *entry.value});
    }
    for (const auto& note : notes) command.out() << note << '\n';
    if (options.dryRun) {
        if (changes.empty()) command.out() << "nothing to write: the board holds the backup's settings\n";
        for (const Change& change : changes) {
            const auto byte = StoredByte(*change.setting, state.settings);
            const auto now = byte ? ByteText(*change.setting, *byte) : std::nullopt;
            command.out() << "would set " << change.setting->name << '=' << change.value << " (now "
                          << (now    ? *now
                              : byte ? "byte " + std::to_string(*byte)
                                     : std::string("not sent"))
                          << ")\n";
        }
        return ExitDone;
    }
    if (changes.empty()) {
        command.out() << "nothing to write: the board holds the backup's settings\n";
        return ExitDone;
    }
    return WriteAndVerify(*board, changes, command.out(), command.err());
}

// --- selftest ---

int SelfTest(Command& command, const Options& options) {
    OpenBoard* board = command.Open();
    if (board == nullptr) return ExitNoBoard;
    const app::BoardState state = board->Session().Load();
    const auto& identity = state.identity;
    if (!identity.versionKnown || !protocol::SelfTestGate(identity.versionNumber)) {
        command.err() << "zaprix: the self-diagnostic needs firmware 1.3 or later; "
                      << (identity.versionKnown ? "this board has " + Firmware(identity)
                                                : std::string("the board did not tell its version"))
                      << '\n';
        return ExitBoardFailed;
    }
    const app::SelfTestOutcome outcome = board->Session().SelfTest();
    if (!outcome.answered) {
        command.err() << "zaprix: the board gave no verdict\n";
        return ExitBoardFailed;
    }
    const std::string verdict = protocol::SelfTestVerdict(outcome.verdict);
    const std::string raw = protocol::SelfTestRawLine(outcome.reportId, outcome.verdict);
    if (options.json) {
        command.out() << json{{"verdict", verdict}, {"passed", outcome.verdict == 0}, {"raw", raw}}.dump(2) << '\n';
    } else {
        command.out() << verdict << '\n';
        if (options.verbose) command.out() << "raw reply: " << raw << '\n';
    }
    return outcome.verdict == 0 ? ExitDone : ExitBoardFailed;
}

// --- doctor ---

int Doctor(device::HidPlatform& platform, const device::SystemAudit* audit, const Options& options,
           std::ostream& out) {
    const Diagnosis diagnosis =
        Diagnose(platform, audit, options.serialGiven ? std::optional<std::string>(options.serial) : std::nullopt);
    if (options.json) {
        json findings = json::array();
        for (const auto& f : diagnosis.findings) {
            findings.push_back({{"kind", f.kind},
                                {"problem", f.problem},
                                {"summary", f.summary},
                                {"details", f.details},
                                {"fixes", [&] {
                                     json fixes = json::array();
                                     for (const auto& fix : f.fixes) {
                                         fixes.push_back({{"text", fix.text}, {"commands", fix.commands}});
                                     }
                                     return fixes;
                                 }()}});
        }
        out << json{{"usable", diagnosis.usable}, {"findings", findings}}.dump(2) << '\n';
    } else {
        for (const auto& f : diagnosis.findings) {
            out << (f.problem ? "problem: " : "ok: ") << f.summary << '\n';
            for (const auto& detail : f.details) out << "    " << detail << '\n';
            for (const auto& fix : f.fixes) {
                out << "  fix: " << fix.text << '\n';
                for (const auto& line : fix.commands) out << "      " << line << '\n';
            }
        }
    }
    return diagnosis.usable ? ExitDone : ExitNoBoard;
}

}  // namespace

int Run(const std::vector<std::string>& args, Environment& environment, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "zaprix: the ZAPRIX board's settings, diagnostics and buttons from the command line.\n"
        "Exit codes: 0 done, 1 the board refused or failed, 2 bad usage or bad input, 3 no usable board.",
        "zaprix"};
    app.set_version_flag("--version", std::string("zaprix ") + ZAPRIX_VERSION);
    app.require_subcommand(1, 1);
    app.set_help_all_flag("--help-all", "Every command's help");
    Options options;

    auto common = [&](CLI::App* command, bool board, bool json) {
        if (board) {
            command->add_option("--serial", options.serial, "The board's serial (default: the board the window opens)");
        }
        if (json) command->add_flag("--json", options.json, "Print as JSON");
        command->add_flag("-v,--verbose", options.verbose,
                          "Report every platform call that fails, with the system's reason");
    };
    auto* list = app.add_subcommand("list", "Every board: serial, vendor:product, firmware, device path");
    common(list, true, true);
    auto* doctor = app.add_subcommand("doctor", "What stands between you and the board, and how to fix it");
    common(doctor, true, true);
    auto* show = app.add_subcommand("show", "The board's identity and every stored setting");
    common(show, true, true);
    auto* set = app.add_subcommand("set", "Write settings, as the window writes them, then read them back");
    common(set, true, false);
    set->add_option("assignments", options.assignments, "NAME=VALUE, e.g. B1B2=1:2 invert.B5=on pulse-width=48ms")
        ->required();
    auto* backup = app.add_subcommand("backup", "Save the board's settings to a JSON file");
    common(backup, true, false);
    backup->add_option("file", options.file, "The file to write")->required();
    backup->add_flag("--force", options.force, "Replace an existing file");
    auto* restore = app.add_subcommand("restore", "Write a backup's settings back to the board");
    common(restore, true, false);
    restore->add_option("file", options.file, "The backup to restore")->required();
    restore->add_flag("--dry-run", options.dryRun, "Print the writes instead of sending them");
    restore->add_flag("--force", options.force, "Restore a backup of another board or firmware");
    auto* selftest = app.add_subcommand("selftest", "Run the board's self-diagnostic (firmware 1.3 and later)");
    common(selftest, true, true);
    auto* watch = app.add_subcommand("watch", "The 128 buttons live, until Ctrl-C");
    common(watch, true, false);

    // CLI11 takes the words last first.
    std::vector<std::string> words(args.rbegin(), args.rend());
    try {
        app.parse(words);
    } catch (const CLI::ParseError& e) {
        return app.exit(e, out, err) == 0 ? ExitDone : ExitBadInput;
    }
    options.serialGiven = !options.serial.empty();

    TracingPlatform traced(environment.platform, err);
    device::HidPlatform& platform = options.verbose ? static_cast<device::HidPlatform&>(traced) : environment.platform;
    Command command(platform, environment.locks, options, out, err);

    if (list->parsed()) return List(platform, environment.audit, options, out);
    if (doctor->parsed()) return Doctor(platform, environment.audit, options, out);
    if (show->parsed()) return Show(command, options);
    if (set->parsed()) return Set(command, options);
    if (backup->parsed()) return Backup(command, options, environment);
    if (restore->parsed()) return Restore(command, options);
    if (selftest->parsed()) return SelfTest(command, options);
    if (watch->parsed()) {
        return Watch(platform, environment,
                     options.serialGiven ? std::optional<std::string>(options.serial) : std::nullopt, out, err);
    }
    return ExitBadInput;
}

}  // namespace zaprix::cli
