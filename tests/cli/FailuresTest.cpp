// A board that fails under backup and restore: at every exchange of the load, of the
// writes and of the read-back, the four ways an exchange goes wrong. What must hold
// is what the command line exists for: a backup only from a complete load (the old
// file kept byte for byte otherwise), no write from an incomplete one, the first
// failed write the last one tried, and a report that says what was written and what
// was not.

#include "Machine.h"

#include "app/Settings.h"

#include <algorithm>

namespace zaprix::test {
namespace {

enum class Fault { Failed, Unanswered, Unplugged, Interrupted };

const char* FaultName(Fault fault) {
    switch (fault) {
    case Fault::Failed: return "failed";
    case Fault::Unanswered: return "unanswered";
    case Fault::Unplugged: return "unplugged";
    case Fault::Interrupted: return "interrupted";
    }
    return "";
}

constexpr Fault Faults[] = {Fault::Failed, Fault::Unanswered, Fault::Unplugged, Fault::Interrupted};

bool IsTransfer(const device::sim::CallRecord& call) {
    return call.op == Op::HidD_SetFeature || call.op == Op::HidD_GetFeature;
}

std::size_t Transfers(const device::sim::SimulatedPlatform& platform) {
    return platform.CountOf(Op::HidD_SetFeature) + platform.CountOf(Op::HidD_GetFeature);
}

// One board, S1, whose settings differ from the backup's in four settings: an encoder
// mode, an invert input, the pulse width and the starting position.
struct Bench {
    Bench() {
        id = machine.Plug(u"S1");
        Board().SetInverted(1, true);
        Board().SetInverted(8, true);
    }
    device::sim::SimulatedBoard& Board() { return machine.Board(id); }
    void Diverge() {
        Board().SetEncoderMode(2, 0x08);
        Board().SetInverted(3, true);
        Board().SetRegister(0x40, 20);
        Board().SetRegister(0x4E, 5);
    }
    std::uint8_t Reads(const app::Setting& setting) {
        const std::uint8_t byte = Board().Register(setting.command);
        return setting.bit < 0 ? byte : static_cast<std::uint8_t>((byte >> setting.bit) & 1U);
    }

    Machine machine;
    device::sim::DeviceId id = 0;
};

// Runs `args` with `fault` at feature transfer `k` (0 for the command's first). An
// unplug and an interrupt come where the command looks between two exchanges: the
// first such look once k transfers went.
Outcome RunWithFault(Bench& bench, const std::vector<std::string>& args, Fault fault, std::size_t k,
                     std::uint64_t callOfTransfer) {
    Machine& m = bench.machine;
    m.platform.ClearCalls();
    bool done = false;
    switch (fault) {
    case Fault::Failed: m.platform.FailCallNumber(callOfTransfer); break;
    case Fault::Unanswered: bench.Board().answersLeft = static_cast<int>(k); break;
    case Fault::Unplugged:
        m.environment.interrupted = [&] {
            if (!done && Transfers(m.platform) >= k) {
                m.platform.Unplug(bench.id);
                done = true;
            }
            return false;
        };
        break;
    case Fault::Interrupted:
        m.environment.interrupted = [&] { return done = done || Transfers(m.platform) >= k; };
        break;
    }
    return m.Run(args);
}

// The sequence number of each feature transfer in an undisturbed run.
std::vector<std::uint64_t> Rehearse(const std::vector<std::string>& args, bool diverge,
                                    const std::function<void(Bench&)>& before) {
    Bench bench;
    before(bench);
    if (diverge) bench.Diverge();
    bench.machine.platform.ClearCalls();
    EXPECT_EQ(bench.machine.Run(args).code, 0);
    std::vector<std::uint64_t> transfers;
    for (const auto& call : bench.machine.platform.Calls()) {
        if (IsTransfer(call)) transfers.push_back(call.sequence);
    }
    return transfers;
}

TEST(BackupFailures, KeepTheOldFileAtEveryExchangeOfTheLoad) {
    Scratch scratch;
    const auto file = scratch / "board.json";
    const std::vector<std::string> args = {"backup", file.string(), "--force"};
    auto before = [&](Bench& bench) {
        ASSERT_EQ(bench.machine.Run({"backup", file.string(), "--force"}).code, 0);
    };
    const auto transfers = Rehearse(args, true, before);
    ASSERT_EQ(transfers.size(), 9u);  // the request, eight pages
    for (const Fault fault : Faults) {
        for (std::size_t k = 0; k < transfers.size(); ++k) {
            SCOPED_TRACE(std::string(FaultName(fault)) + " at transfer " + std::to_string(k));
            Bench bench;
            before(bench);
            const std::string old = ReadText(file);
            bench.Diverge();
            const Outcome outcome = RunWithFault(bench, args, fault, k, transfers[k]);
            EXPECT_EQ(outcome.code, 1) << outcome.Both();
            EXPECT_EQ(ReadText(file), old);
            EXPECT_NE(outcome.err.find("no backup written"), std::string::npos) << outcome.err;
            const std::string exchange = k == 0 ? "the read-back request" : "page " + std::to_string(k) + " of 8";
            if (fault == Fault::Interrupted) {
                EXPECT_NE(outcome.err.find("interrupted while the board's settings were read, before " + exchange),
                          std::string::npos)
                    << outcome.err;
            } else {
                EXPECT_NE(outcome.err.find(exchange + (k == 0 ? "" : " of the read-back") + " failed"),
                          std::string::npos)
                    << outcome.err;
            }
            EXPECT_EQ(outcome.out.find("backed up"), std::string::npos);
            for (const auto& name : scratch.Files()) EXPECT_FALSE(name.ends_with(".tmp")) << name;
        }
    }
}

TEST(BackupFailures, AStopAfterTheLastPageStillKeepsTheOldFile) {
    Scratch scratch;
    const auto file = scratch / "board.json";
    Bench bench;
    ASSERT_EQ(bench.machine.Run({"backup", file.string()}).code, 0);
    const std::string old = ReadText(file);
    bench.Diverge();
    bench.machine.environment.interrupted = [&] { return Transfers(bench.machine.platform) >= 9; };
    bench.machine.platform.ClearCalls();
    const Outcome outcome = bench.machine.Run({"backup", file.string(), "--force"});
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(ReadText(file), old);
    EXPECT_NE(outcome.err.find("interrupted; no backup written"), std::string::npos) << outcome.err;
}

TEST(BackupFailures, ABoardThatNeverSendsAPageKindIsStillBackedUpAndSaysSo) {
    Scratch scratch;
    Bench bench;
    bench.Board().pageOrder = {0x40, 0x60, 0x80, 0xA0, 0xC0, 0x00, 0x10, 0x60};  // no encoder page
    const Outcome outcome = bench.machine.Run({"backup", (scratch / "board.json").string()});
    EXPECT_EQ(outcome.code, 0) << outcome.Both();
    EXPECT_NE(outcome.out.find("backed up 35 settings"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("not sent by the board, so not in the backup: B1B2"), std::string::npos);
}

TEST(RestoreFailures, WriteNothingFromAnIncompleteLoadAndStopAtTheFirstFailedWrite) {
    Scratch scratch;
    const auto file = scratch / "board.json";
    const std::vector<std::string> args = {"restore", file.string()};
    auto before = [&](Bench& bench) { ASSERT_EQ(bench.machine.Run({"backup", file.string(), "--force"}).code, 0); };
    const auto transfers = Rehearse(args, true, before);
    const std::vector<const app::Setting*> changed = {app::FindSetting("B3B4"), app::FindSetting("invert.B3"),
                                                      app::FindSetting("pulse-width"),
                                                      app::FindSetting("rotary-start")};
    // The load, the writes (the invert group is four), the read-back.
    constexpr std::size_t Load = 9, Writes = 1 + 4 + 1 + 1;
    ASSERT_EQ(transfers.size(), Load + Writes + Load);
    for (const Fault fault : Faults) {
        for (std::size_t k = 0; k < transfers.size(); ++k) {
            SCOPED_TRACE(std::string(FaultName(fault)) + " at transfer " + std::to_string(k));
            Bench bench;
            before(bench);
            bench.Diverge();
            std::vector<std::uint8_t> old;
            for (const auto* setting : changed) old.push_back(bench.Reads(*setting));
            const Outcome outcome = RunWithFault(bench, args, fault, k, transfers[k]);
            EXPECT_EQ(outcome.code, 1) << outcome.Both();
            EXPECT_EQ(outcome.out.find("=") , std::string::npos) << "nothing is reported as verified: " << outcome.out;
            if (fault == Fault::Interrupted) {
                EXPECT_NE(outcome.err.find("interrupted"), std::string::npos) << outcome.err;
            }
            if (k < Load) {
                EXPECT_EQ(bench.Board().SettingWrites(), 0);
                EXPECT_NE(outcome.err.find("nothing written"), std::string::npos) << outcome.err;
                continue;
            }
            if (k >= Load + Writes) {
                EXPECT_EQ(bench.Board().SettingWrites(), static_cast<int>(Writes));
                if (fault != Fault::Interrupted) {
                    EXPECT_NE(outcome.err.find("so what the board took is not known"), std::string::npos)
                        << outcome.err;
                }
                continue;
            }
            // Each setting the report calls written holds the backup's value on the
            // board; each it calls not written holds the board's own.
            const auto writtenAt = outcome.err.find("zaprix: written:");
            const auto notAt = outcome.err.find("zaprix: not written:");
            ASSERT_NE(writtenAt, std::string::npos) << outcome.err;
            ASSERT_NE(notAt, std::string::npos) << outcome.err;
            const std::string written = outcome.err.substr(writtenAt, notAt - writtenAt);
            const std::string notWritten = outcome.err.substr(notAt);
            for (std::size_t n = 0; n < changed.size(); ++n) {
                const std::string name = " " + changed[n]->name + "=";
                const bool saysWritten = written.find(name) != std::string::npos;
                EXPECT_NE(saysWritten, notWritten.find(name) != std::string::npos) << changed[n]->name;
                if (saysWritten) {
                    EXPECT_NE(bench.Reads(*changed[n]), old[n]) << changed[n]->name << "\n" << outcome.err;
                } else if (changed[n]->bit < 0) {
                    EXPECT_EQ(bench.Reads(*changed[n]), old[n]) << changed[n]->name << "\n" << outcome.err;
                }
            }
            if (fault == Fault::Failed || fault == Fault::Unanswered) {
                EXPECT_EQ(bench.Board().SettingWrites(), static_cast<int>(k - Load));
                EXPECT_NE(outcome.err.find("the board did not answer the write of"), std::string::npos)
                    << outcome.err;
                EXPECT_EQ(outcome.err.find("refused"), std::string::npos) << outcome.err;
            }
            // The run ended at the failure: no write was tried after it. An unplug or a
            // stop lands where the command next looks, between two settings (the invert
            // group's four frames go together).
            const std::vector<std::size_t> looks = {Load, Load + 1, Load + 5, Load + 6};
            const std::size_t look = *std::lower_bound(looks.begin(), looks.end(), k);
            const std::size_t last = fault == Fault::Failed || fault == Fault::Unanswered ? k + 1
                                     : fault == Fault::Unplugged                          ? look + 1
                                                                                           : look;
            EXPECT_EQ(Transfers(bench.machine.platform), last);
        }
    }
}

}  // namespace
}  // namespace zaprix::test
