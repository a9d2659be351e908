/*
 * Saves a board's settings to a file: check the target, load the board, turn down an empty or
 * interrupted load, build the text, write it, then report. Each refusal returns before
 * WriteAtomically is reached. Only the summary goes to the output stream; refusals go to the error
 * stream.
 */
#include "cli/commands/Commands.h"

#include "cli/Text.h"

#include "cli/AtomicFile.h"
#include "cli/Backup.h"
#include "cli/FileKind.h"


namespace zaprix::cli::commands {

int Backup(Invocation& call) {
    const Options& options = call.options;
    // The target is looked at before the board is asked anything.
    if (const FileTarget target = ResolveTarget(PathOf(options.file), options.force); !target.refusal.empty()) {
        call.err << "zaprix: " << target.refusal << "; no backup written\n";
        return ExitBadInput;
    }
    // A load that falls short brings its own exit code, which is returned as it is.
    const LoadedBoard loaded = OpenAndLoad(call, LoadNeed::Complete, "no backup written");
    if (!loaded) return loaded.exit;
    const app::BoardState& state = loaded.state;
    if (NothingArrived(state.settings)) {
        call.err << "zaprix: the board sent none of its settings; no backup written\n";
        return ExitBoardFailed;
    }
    // A stop asked for after the last page still keeps the old file.
    if (call.environment.interrupted()) {
        call.err << "zaprix: interrupted; no backup written\n";
        return ExitBoardFailed;
    }
    const std::string serial = loaded.board->Serial();
    const std::string text = BackupText(state, serial, call.environment.now());
    const std::string error = WriteAtomically(PathOf(options.file), text, options.force, call.environment.beforeRename);
    // An empty string means the file was written.
    if (!error.empty()) {
        call.err << "zaprix: " << error << "; no backup written\n";
        return ExitBadInput;
    }
    int kept = 0;
    std::string missing;
    for (const Setting& setting : AllSettings()) {
        // Tests whether a byte is there, not its value: a stored 0 counts as kept. Settings
        // without a byte are named in the second line, so a partial backup is not taken for a full
        // one.
        if (StoredByte(setting, state.settings)) {
            ++kept;
        } else {
            missing += " " + setting.name;
        }
    }
    call.out << "backed up " << kept << " settings of board " << Printable(serial) << " to " << options.file << '\n';
    if (!missing.empty()) call.out << "not sent by the board, so not in the backup:" << missing << '\n';
    return ExitDone;
}

}  // namespace zaprix::cli::commands
