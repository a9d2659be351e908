/*
 * Puts the settings of a backup file back on a board, sending just those that differ from what the
 * board holds. The file is read and parsed before the board is opened, so a bad file ends the
 * command without touching it. The board's complete state is then loaded and serves to compare
 * identities, to skip settings that already match, to ask the firmware gates and to word the dry
 * run. What is left goes as a list of changes to WriteAndVerify, whose exit code becomes the
 * command's.
 */
#include "cli/commands/Commands.h"

#include "cli/Text.h"
#include "cli/commands/Writes.h"

#include "cli/Backup.h"
#include "cli/FileKind.h"
#include "cli/InputFile.h"

namespace zaprix::cli::commands {

int Restore(Invocation& call) {
    const Options& options = call.options;
    const InputText input = ReadBackupFile(PathOf(options.file));
    if (!input.refusal.empty()) {
        call.err << "zaprix: " << input.refusal << "; nothing sent\n";
        return ExitBadInput;
    }
    const auto read = ReadBackup(input.text);
    if (const auto* error = std::get_if<std::string>(&read)) {
        call.err << "zaprix: " << options.file << ": " << *error << "; nothing sent\n";
        return ExitBadInput;
    }
    const BackupContents& contents = std::get<BackupContents>(read);

    const LoadedBoard loaded = OpenAndLoad(call, LoadNeed::Complete, "nothing written");
    if (!loaded) return loaded.exit;
    const app::BoardState& state = loaded.state;
    const auto& identity = state.identity;
    const std::string serial = loaded.board->Serial();
    const bool otherBoard = contents.serial != serial;
    // A backup with a version number is compared by number, and a board of unknown version then
    // counts as different. Without one the firmware texts are compared, an unknown version
    // standing as empty text, so a backup with no firmware text matches a board that told none.
    const bool otherFirmware = contents.versionNumber
                                   ? (!identity.versionKnown || *contents.versionNumber != identity.versionNumber)
                                   : contents.firmware != (identity.versionKnown ? Firmware(identity) : "");
    if (otherBoard || otherFirmware) {
        const std::string from = "board " + Printable(contents.serial) + " (firmware " +
                                 (contents.firmware.empty() ? std::string("unknown") : Printable(contents.firmware)) + ")";
        const std::string onto = "board " + Printable(serial) + " (firmware " + Firmware(identity) + ")";
        if (!options.force) {
            call.err << "zaprix: " << options.file << " is a backup of " << from << "; this is " << onto
                          << "; --force restores it anyway; nothing sent\n";
            return ExitBadInput;
        }
        call.out << "restoring a backup of " << from << " onto " << onto << ", as --force asks\n";
    }

    std::vector<Change> changes;
    std::vector<std::string> notes;
    for (const RestoreEntry& entry : contents.settings) {
        const Setting& setting = *entry.setting;
        // An entry without a value must carry its byte, which the note dereferences.
        if (!entry.value) {
            notes.push_back(setting.name + ": the backup's byte " + std::to_string(*entry.byte) +
                            " has no entry in the window; left as the board holds it");
            continue;
        }
        const auto byte = StoredByte(setting, state.settings);
        const auto now = byte ? ByteText(setting, *byte) : std::nullopt;
        // Matching settings are dropped before the gate is asked, so a gated setting that already
        // agrees neither stops the run nor needs --force. A byte not sent, or one without a text,
        // leaves `now` empty and the setting goes on.
        if (now && *now == *entry.value) continue;
        const std::string gate = GateRefusal(setting, identity);
        if (!gate.empty()) {
            // The loop just collects changes, so "nothing sent" holds here even when earlier
            // entries have passed.
            if (!options.force) {
                call.err << "zaprix: " << gate << "; --force restores the rest without it; nothing sent\n";
                return ExitBadInput;
            }
            notes.push_back(setting.name + " not restored: " + gate);
            continue;
        }
        changes.push_back({&setting, *entry.value});
    }
    for (const auto& note : notes) call.out << note << '\n';
    // Placed after the identity and gate checks, so a dry run meets the same refusals as a real
    // restore.
    if (options.dryRun) {
        if (changes.empty()) call.out << "nothing to write: the board holds the backup's settings\n";
        for (const Change& change : changes) {
            const auto byte = StoredByte(*change.setting, state.settings);
            const auto now = byte ? ByteText(*change.setting, *byte) : std::nullopt;
            call.out << "would set " << change.setting->name << '=' << change.value << " (now "
                          << (now    ? *now
                              : byte ? "byte " + std::to_string(*byte)
                                     : std::string("not sent"))
                          << ")\n";
        }
        return ExitDone;
    }
    if (changes.empty()) {
        call.out << "nothing to write: the board holds the backup's settings\n";
        return ExitDone;
    }
    return WriteAndVerify(call, *loaded.board, changes);
}

}  // namespace zaprix::cli::commands
