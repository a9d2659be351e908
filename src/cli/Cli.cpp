/*
 * Turns the words of a command line into one call of a command's function and returns its exit
 * code. Run registers a CLI11 subcommand for each row of CommandTable, and all of them write into
 * one Options. Before parsing, it looks for the command's name itself, so that a missing or
 * unknown one gets a message of its own. After parsing, it checks what the parser let through and
 * hands the chosen command an Invocation, which holds references to locals of Run and is good for
 * that call alone.
 */
#include "cli/Cli.h"

#include "cli/Command.h"
#include "cli/Tracing.h"
#include "cli/commands/Commands.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <optional>

#ifndef ZAPRIX_VERSION
#define ZAPRIX_VERSION "unknown"
#endif

namespace zaprix::cli {

namespace {

// One row per command. Run reads it to register the command, to word its errors and to call it; a
// null need marks a command with no required argument.
struct CommandEntry {
    const char* name;
    const char* summary;
    bool json;         // has JSON output
    const char* need;  // what its required argument is, for the message when it is missing
    int (*run)(Invocation&);
};

// The order here is the order of the names in CommandNames and of registration with CLI11. Run
// looks up set, backup and restore by name to add their arguments, so renaming one of these means
// changing it there too.
constexpr CommandEntry CommandTable[] = {
    {"list", "Every board: serial, vendor:product, firmware, device path", true, nullptr, commands::List},
    {"doctor", "What stands between you and the board, and how to fix it", true, nullptr, commands::Doctor},
    {"show", "The board's identity and every stored setting", true, nullptr, commands::Show},
    {"set", "Write settings, as the window writes them, then read them back", false,
     "NAME=VALUE assignments, e.g. 'zaprix set B1B2=1:2 invert.B5=on'", commands::Set},
    {"backup", "Save the board's settings to a JSON file", false, "the file to write, e.g. 'zaprix backup board.json'",
     commands::Backup},
    {"restore", "Write a backup's settings back to the board", false,
     "the backup to read, e.g. 'zaprix restore board.json'", commands::Restore},
    {"selftest", "Run the board's self-diagnostic (firmware 1.3 and later)", true, nullptr, commands::SelfTest},
    {"watch", "The 128 buttons live, until Ctrl-C", false, nullptr, commands::Watch},
};

// Matches the whole word, case included. The pointer is into the static table, so it stays good.
const CommandEntry* FindCommand(const std::string& word) {
    for (const auto& entry : CommandTable) {
        if (word == entry.name) return &entry;
    }
    return nullptr;
}

std::string CommandNames() {
    std::string names;
    for (const auto& entry : CommandTable) names += std::string(names.empty() ? "" : ", ") + entry.name;
    return names;
}

// The options every command takes, which may stand before the command's name too.
constexpr const char* OptionsWithValue[] = {"--serial", "--path"};

// The first word that is neither an option nor an option's value: the command, as the
// user meant it. Nothing when there is none.
std::optional<std::string> CommandWord(const std::vector<std::string>& args) {
    for (std::size_t n = 0; n < args.size(); ++n) {
        const std::string& word = args[n];
        // The word after -- is taken as the command even if it starts with a dash.
        if (word == "--") return n + 1 < args.size() ? std::optional<std::string>(args[n + 1]) : std::nullopt;
        if (word.empty() || word[0] != '-') return word;
        // Steps over the option's value: in '--serial X show', n moves from 0 to 1 here and to 2
        // in the loop, where show is found. A joined '--serial=X' equals neither option and is
        // passed as one word.
        for (const char* option : OptionsWithValue) {
            if (word == option) ++n;
        }
    }
    return std::nullopt;
}

// CLI11's words, made the program's own: each begins with "zaprix:" and names the
// word that is wrong.
std::string UsageError(const CLI::ParseError& e, const CommandEntry* command) {
    const std::string what = e.what();
    const std::string where = command != nullptr ? std::string(command->name) : std::string();
    const std::string help = command != nullptr ? "; 'zaprix " + where + " --help' lists what it takes"
                                                : std::string("; 'zaprix --help' lists the commands");
    // Tested first, so that a missing argument is told with the table's example rather than in the
    // parser's words. A command with a null need falls through.
    if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr && command != nullptr && command->need != nullptr) {
        return "zaprix: " + where + " needs " + command->need;
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
        // Keeps what follows the first colon and space, so 'not expected: foo' gives 'foo'; with
        // no such mark the whole message stays.
        const auto colon = what.find(": ");
        const std::string words = colon == std::string::npos ? what : what.substr(colon + 2);
        return "zaprix: " + (where.empty() ? std::string() : where + ": ") + words + " is not expected" + help;
    }
    return "zaprix: " + (where.empty() ? std::string() : where + ": ") + what + help;
}

}  // namespace

bool AsksForSimulation(const std::vector<std::string>& args) {
    // What follows -- is operands, so a --simulated there does not count.
    for (const std::string& word : args) {
        if (word == "--") return false;
        if (word == "--simulated") return true;
    }
    return false;
}

int Run(const std::vector<std::string>& args, Environment& environment, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "zaprix: the ZAPRIX board's settings, diagnostics and buttons from the command line.\n"
        "Exit codes: 0 done, 1 the board refused or failed, 2 bad usage or bad input, 3 no usable board.",
        "zaprix"};
    app.set_version_flag("--version", std::string("zaprix ") + ZAPRIX_VERSION);
    app.require_subcommand(1, 1);
    app.set_help_all_flag("--help-all", "Every command's help");
    Options options;

    // Before the command or after it, the same options, into the same place.
    auto common = [&](CLI::App* command, bool json) {
        command->add_option("--serial", options.serial, "The board's serial (default: the board the window opens)");
        command->add_option("--path", options.path,
                            "The board at this device path, as list prints it; picks one of two boards with one serial");
        if (json) command->add_flag("--json", options.json, "Print as JSON");
        command->add_flag("-v,--verbose", options.verbose,
                          "Report every platform call that fails, with the system's reason");
        // Read by the program before the words are parsed (AsksForSimulation).
        command->add_flag("--simulated", options.simulated,
                          "Run on the demo's simulated boards, to try zaprix without a board; each run "
                          "starts from the boards as the demo plugs them in");
    };
    // The program itself takes --json whatever command follows, so '--json watch' parses; the
    // check after parsing refuses it.
    common(&app, true);
    std::vector<std::pair<CLI::App*, const CommandEntry*>> parsers;
    for (const auto& entry : CommandTable) {
        CLI::App* command = app.add_subcommand(entry.name, entry.summary);
        common(command, entry.json);
        parsers.emplace_back(command, &entry);
    }
    CLI::App* set = app.get_subcommand("set");
    set->add_option("assignments", options.assignments, "NAME=VALUE, e.g. B1B2=1:2 invert.B5=on pulse-width=48ms")
        ->required();
    CLI::App* backup = app.get_subcommand("backup");
    backup->add_option("file", options.file, "The file to write")->required();
    backup->add_flag("--force", options.force, "Replace an existing file");
    CLI::App* restore = app.get_subcommand("restore");
    restore->add_option("file", options.file, "The backup to restore")->required();
    restore->add_flag("--dry-run", options.dryRun, "Print the writes instead of sending them");
    restore->add_flag("--force", options.force, "Restore a backup of another board or firmware");

    const auto word = CommandWord(args);
    const CommandEntry* named = word ? FindCommand(*word) : nullptr;
    const bool asksForHelp = std::any_of(args.begin(), args.end(), [](const std::string& a) {
        return a == "--help" || a == "-h" || a == "--help-all" || a == "--version";
    });
    // Help and version requests go on to the parser, which answers them without a command.
    if (!asksForHelp && named == nullptr) {
        err << "zaprix: " << (word ? *word + " is no command" : std::string("no command given")) << "; the commands are "
            << CommandNames() << "; 'zaprix --help' says more\n";
        return ExitBadInput;
    }

    // CLI11 takes the words last first.
    std::vector<std::string> words(args.rbegin(), args.rend());
    try {
        // The help and version exceptions derive from ParseError, so their handlers must stand
        // before its own, or a request for help would end as bad usage.
        app.parse(words);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, out, err) == 0 ? ExitDone : ExitBadInput;
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, out, err) == 0 ? ExitDone : ExitBadInput;
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e, out, err) == 0 ? ExitDone : ExitBadInput;
    } catch (const CLI::ParseError& e) {
        err << UsageError(e, named) << '\n';
        return ExitBadInput;
    }
    const CommandEntry* command = nullptr;
    for (const auto& [parser, entry] : parsers) {
        // require_subcommand(1, 1) admits exactly one command, so at most one parser is marked.
        if (parser->parsed()) command = entry;
    }
    if (command == nullptr) return ExitBadInput;
    if (options.json && !command->json) {
        err << "zaprix: " << command->name << " has no --json output; 'zaprix " << command->name
            << " --help' lists what it takes\n";
        return ExitBadInput;
    }
    // The option before or after the command fills the same string, so whether it was given is
    // read off the string; an empty serial counts as none.
    options.serialGiven = !options.serial.empty();

    TracingPlatform traced(environment.platform, err);
    // Without -v the command works straight on the environment's platform; with it, the command is
    // given the wrapper, which gets err to report to.
    device::HidPlatform& platform = options.verbose ? static_cast<device::HidPlatform&>(traced) : environment.platform;
    Invocation call{platform, environment, options, out, err};
    return command->run(call);
}

}  // namespace zaprix::cli
