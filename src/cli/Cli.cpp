#include "cli/Cli.h"

#include "cli/Command.h"
#include "cli/Tracing.h"
#include "cli/commands/Commands.h"

#include <CLI/CLI.hpp>

#ifndef ZAPRIX_VERSION
#define ZAPRIX_VERSION "unknown"
#endif

namespace zaprix::cli {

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
    Invocation call{platform, environment, options, out, err};

    if (list->parsed()) return commands::List(call);
    if (doctor->parsed()) return commands::Doctor(call);
    if (show->parsed()) return commands::Show(call);
    if (set->parsed()) return commands::Set(call);
    if (backup->parsed()) return commands::Backup(call);
    if (restore->parsed()) return commands::Restore(call);
    if (selftest->parsed()) return commands::SelfTest(call);
    if (watch->parsed()) return commands::Watch(call);
    return ExitBadInput;
}

}  // namespace zaprix::cli
