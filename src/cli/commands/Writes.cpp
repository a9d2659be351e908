/*
 * Sends a list of changes one by one, then loads the board once more to check them. Writing stops
 * at the first failure or interrupt, and the count of writes that went out then splits the list
 * into written and not written. When all went out, each setting's text from the fresh load is
 * compared with the text asked for. The result is ExitDone just when every one agrees.
 */
#include "cli/commands/Writes.h"

#include "cli/Text.h"

namespace zaprix::cli::commands {

namespace {

std::string Assignment(const Change& change) { return change.setting->name + "=" + change.value; }

// Why a write did not go out, in the user's words. A failed transfer is most often a
// board that no longer answers (the system's timeout), seldom one that refuses.
std::string WriteFailure(const Change& change, const app::WriteOutcome& outcome) {
    const std::string& name = change.setting->name;
    const std::string why = outcome.errorText.empty() ? std::string() : " (" + Printable(outcome.errorText) + ")";
    switch (outcome.end) {
    case app::WriteEnd::Unknown:
        return name + " was not written: the other inputs of its byte are not known and reading them failed (" +
               LoadEndText(outcome.reload) + "); a byte is never sent from zeros";
    case app::WriteEnd::NotSent: return name + " was not written: nothing could be sent to the board";
    case app::WriteEnd::Failed:
        if (outcome.error == device::ErrorCode::DeviceNotConnected) return "the board went away at the write of " + name + why;
        return "the board did not answer the write of " + name + why;
    // The caller asks about outcomes that are not Written, so the empty text below is not expected
    // there. It matters because an empty `stopped` is how WriteAndVerify knows that no write
    // failed.
    case app::WriteEnd::Written: break;
    }
    return {};
}

// Works by position: the writes go out in list order and end at the first failure, so `written` is
// also the index of the first change that did not go out. With three changes and `written` at 1,
// the first is named as written and the other two as not, the failed one among them.
void TellWhatWasWritten(std::ostream& err, const std::vector<Change>& changes, std::size_t written) {
    err << "zaprix: written:";
    if (written == 0) err << " nothing";
    for (std::size_t n = 0; n < written; ++n) err << ' ' << Assignment(changes[n]);
    err << "\nzaprix: not written:";
    for (std::size_t n = written; n < changes.size(); ++n) err << ' ' << Assignment(changes[n]);
    err << '\n';
}

}  // namespace

int WriteAndVerify(Invocation& call, OpenBoard& board, const std::vector<Change>& changes) {
    app::BoardSession& session = board.Session();
    // Checked once before the loop, so a board whose report is too short is refused before any
    // setting has changed.
    if (board.Link().Capabilities.FeatureReportByteLength < 4) {
        call.err << "zaprix: the board's feature report (" << board.Link().Capabilities.FeatureReportByteLength
                 << " bytes) cannot carry a setting write; nothing written\n";
        return ExitBoardFailed;
    }
    std::size_t written = 0;
    std::string stopped;  // why the writes ended before the last
    for (const Change& change : changes) {
        if (call.environment.interrupted()) {
            stopped = "interrupted before the write of " + change.setting->name;
            break;
        }
        // The change's text is turned into the board's byte here, so it has to be one the setting
        // knows. Set passes on the canonical value, Restore the value from its backup entry.
        const app::WriteOutcome outcome =
            app::Write(session, *change.setting, app::ValueByte(*change.setting, change.value));
        if (outcome.Written()) {
            ++written;
            continue;
        }
        // A signal cuts the system's wait short: the write failed because we stopped it.
        stopped = call.environment.interrupted() ? "interrupted at the write of " + change.setting->name
                                                 : WriteFailure(change, outcome);
        break;
    }
    if (!stopped.empty()) {
        call.err << "zaprix: " << stopped << "; the writes stopped there\n";
        TellWhatWasWritten(call.err, changes, written);
        return ExitBoardFailed;
    }

    // The state is loaded afresh because a write that went out does not yet show that the board
    // kept the value.
    const app::BoardState after = session.Load();
    if (!after.outcome.Complete()) {
        call.err << "zaprix: every setting was written, but " << LoadEndText(after.outcome)
                 << ", so what the board took is not known\n";
        TellWhatWasWritten(call.err, changes, written);
        return ExitBoardFailed;
    }
    int failures = 0;
    for (const Change& change : changes) {
        const auto byte = app::StoredByte(*change.setting, after.settings);
        // Compared as text, the form the change is given in. A byte with no text therefore counts
        // as a failure and is told by its number.
        const auto reads = byte ? app::ByteText(*change.setting, *byte) : std::nullopt;
        if (reads && *reads == change.value) {
            call.out << Assignment(change) << '\n';
            continue;
        }
        // Failures are counted without leaving the loop, so every setting gets its line: those
        // taken on the output, the others on the error stream.
        ++failures;
        call.err << "zaprix: " << change.setting->name << ": ";
        if (!byte) {
            call.err << "written, but the board does not send it back\n";
        } else {
            call.err << "the board reads " << (reads ? *reads : "byte " + std::to_string(*byte)) << ", not "
                     << change.value << '\n';
        }
    }
    return failures == 0 ? ExitDone : ExitBoardFailed;
}

}  // namespace zaprix::cli::commands
