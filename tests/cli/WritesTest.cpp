// set, backup and restore: what reaches the board, and what never does.

#include "Frames.h"
#include "Machine.h"

#include <array>

namespace zaprix::test {
namespace {

using test::Frame;

// Builds the expected frame for one setting; 65 bytes are the report ID and 64 bytes of data.
Frame Write(std::uint8_t command, std::uint8_t value, std::size_t length = 65) {
    return test::SettingWrite(command, value, length);
}

// Every test starts with a fresh machine, one plugged board S1 and an empty folder, so register
// values and call counts never carry over between tests.
class Writes : public ::testing::Test {
protected:
    void SetUp() override { id = machine.Plug(u"S1"); }
    device::sim::SimulatedBoard& Board() { return machine.Board(id); }
    // Takes a snapshot of all 256 registers, so that a comparison also catches a change to a
    // register the test did not name.
    std::array<std::uint8_t, 256> Registers() {
        std::array<std::uint8_t, 256> registers{};
        // The counter is an int because an 8-bit one would wrap to 0 and never reach 256.
        for (int r = 0; r < 256; ++r)
            registers[static_cast<std::size_t>(r)] = Board().Register(static_cast<std::uint8_t>(r));
        return registers;
    }

    Machine machine;
    device::sim::DeviceId id = 0;
    Scratch scratch;
};

// Inputs pair up into encoders, so B9B10 is encoder 5, and 1:2 is stored as 0x04. The invert group
// has one byte for 8 inputs: B10 is bit 1 of the second byte, which gives 0x02 for command 0x4A.
// All four invert bytes are sent even though one bit changed.
TEST_F(Writes, SetSendsTheWindowsFramesThenReadsBack) {
    machine.platform.ClearCalls();
    const Outcome outcome = machine.Run({"set", "B9B10=1:2", "invert.B10=on", "rotary-pulse=on"});
    ASSERT_EQ(outcome.code, 0) << outcome.Both();
    // The encoder's own command, then the invert group as a box click sends it, then
    // the rotary pulse.
    EXPECT_EQ(machine.SettingWrites(), (std::vector<Frame>{Write(0x28, 0x04), Write(0x49, 0x00), Write(0x4A, 0x02),
                                                           Write(0x4B, 0x00), Write(0x4C, 0x00), Write(0x4D, 0x01)}));
    // One load before the writes, one read-back after.
    EXPECT_EQ(Board().ReadBackRequests(), 2);
    // The frames alone would not show that the simulated board took the values, so its own state
    // is read as well.
    EXPECT_EQ(Board().EncoderMode(5), 0x04);
    EXPECT_TRUE(Board().Inverted(10));
}

// Each case but the last check's starts with a good assignment, so a command that wrote as it
// parsed would be caught. The whole list has to be valid before anything is sent. The last case
// also shows that b1b2 and B1B2 name one setting.
TEST_F(Writes, OneBadAssignmentAmongGoodOnesWritesNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"set", "B1B2=1:2", "pulse-width=300ms", "invert.B3=on"},  // not in the list
        {"set", "B1B2=1:2", "B2B3=off"},                           // no such setting
        {"set", "B1B2=1:2", "invert.B3"},                          // no value
        {"set", "B1B2=1:2", "b1b2=1:4"},                           // the same setting twice
    };
    for (const auto& args : cases) {
        machine.platform.ClearCalls();
        const Outcome outcome = machine.Run(args);
        EXPECT_EQ(outcome.code, 2) << args.back();
        EXPECT_NE(outcome.err.find("nothing written"), std::string::npos) << outcome.err;
        // Counts feature reports of any kind, not only setting writes, so even a request to read
        // the board would fail this.
        EXPECT_EQ(machine.platform.CountOf(Op::HidD_SetFeature), 0u) << args.back();
    }
    EXPECT_EQ(Board().SettingWrites(), 0);
    // A refused value is answered with the values that would be accepted.
    const Outcome named = machine.Run({"set", "pulse-width=300ms"});
    EXPECT_NE(named.err.find("accepted: 8 ms, 16 ms ... 200 ms"), std::string::npos) << named.err;
}

// The command succeeds in sending both settings, but the read-back decides the result. One setting
// agrees with the scripted pages and one does not, so the exit code is 1 while the good one is
// still reported.
TEST_F(Writes, ASettingTheBoardDidNotTakeIsNamed) {
    // The board answers every read-back with the same pages, whatever it was sent.
    Frame general(65, 0), encoder(65, 0);
    // This byte says which page it is: 0x40 for the general page and 0x20 for the encoders.
    general[1] = 0x40;
    // The pulse width counts in steps of 8 ms, so 6 reads as the 48 ms that the command asks for.
    // The encoder page is left at zero, so B1B2 reads off instead of 1:4.
    general[2] = 6;
    general[16] = 0xFF;
    encoder[1] = 0x20;
    Board().scriptedPages = {general, encoder};
    const Outcome outcome = machine.Run({"set", "B1B2=1:4", "pulse-width=48ms"});
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.err.find("B1B2: the board reads off, not 1:4"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.out.find("pulse-width=48 ms"), std::string::npos) << outcome.out;
}

// Follows one board through save, change, dry run, restore and a second restore. Registers are
// compared as a whole, while the count of writes shows that a restore sends only differences.
TEST_F(Writes, BackupChangeRestoreBringsTheRegistersBack) {
    // Encoder 3 is B5B6, and mode 8 is what the file calls 1:4. Encoder 16 and input 32 are the
    // last of their kind, so they test the upper ends of both ranges.
    Board().SetEncoderMode(3, 0x08);
    Board().SetEncoderMode(16, 0x02);
    Board().SetInverted(7, true);
    Board().SetInverted(32, true);
    // 20 steps of 8 ms, so 160 ms.
    Board().SetRegister(0x40, 20);
    Board().SetRegister(0x4D, 1);
    Board().SetRegister(0x4E, 5);
    const auto before = Registers();
    const auto file = (scratch / "board.json").string();
    ASSERT_EQ(machine.Run({"backup", file}).code, 0);
    const std::string saved = ReadText(file);
    EXPECT_NE(saved.find("\"B5B6\": {\n      \"byte\": 8,\n      \"value\": \"1:4\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"serial\": \"S1\""), std::string::npos);
    EXPECT_NE(saved.find("\"version\": 1"), std::string::npos);

    // Changes some settings and leaves others, such as encoder 16 and register 0x4D, as they were.
    // Those must not be written again by the restore.
    ASSERT_EQ(machine.Run({"set", "B5B6=off", "invert.B7=off", "pulse-width=8ms", "rotary-start=Auto"}).code, 0);
    // Without this check, a set that changed nothing would let the restore below pass for no
    // reason.
    ASSERT_NE(Registers(), before);

    machine.platform.ClearCalls();
    // The dry run still reads the board, since it names the present value of each setting it would
    // change, but no setting write may follow.
    const Outcome dry = machine.Run({"restore", file, "--dry-run"});
    EXPECT_EQ(dry.code, 0);
    EXPECT_NE(dry.out.find("would set B5B6=1:4 (now off)"), std::string::npos) << dry.out;
    EXPECT_TRUE(machine.SettingWrites().empty());

    machine.platform.ClearCalls();
    const Outcome restored = machine.Run({"restore", file});
    EXPECT_EQ(restored.code, 0) << restored.Both();
    EXPECT_EQ(Registers(), before);
    // Only what differed: one encoder, the invert group once, the width, the start.
    EXPECT_EQ(machine.SettingWrites().size(), 1u + 4u + 1u + 1u);

    // Now the board equals the file, so a repeated restore has no difference left to send.
    machine.platform.ClearCalls();
    const Outcome again = machine.Run({"restore", file});
    EXPECT_EQ(again.code, 0);
    EXPECT_NE(again.out.find("nothing to write"), std::string::npos);
    EXPECT_TRUE(machine.SettingWrites().empty());
}

// The file carries the serial and firmware of the board it came from, and a restore compares both
// with the board it finds. A mismatch ends with code 2 before any setting write; --force lets the
// same file through.
TEST_F(Writes, ABackupOfAnotherBoardNeedsForce) {
    const auto file = (scratch / "board.json").string();
    ASSERT_EQ(machine.Run({"backup", file}).code, 0);
    machine.platform.Unplug(id);
    // The version number holds the major part in its high byte and the minor part in its low byte:
    // 0x0103 is shown as 1.3, and the default 0x0110 of S1 as 1.10.
    const auto other = machine.Plug(u"S2", 0x0103);
    // Set to a mode that differs from the backup, so that the forced restore has something to
    // change: encoder 1 goes from 0x02 to the 0x00 that was saved from S1.
    machine.Board(other).SetEncoderMode(1, 0x02);
    machine.platform.ClearCalls();
    const Outcome refused = machine.Run({"restore", file});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("is a backup of board S1 (firmware 1.10); this is board S2 (firmware 1.3)"),
              std::string::npos)
        << refused.err;
    EXPECT_TRUE(machine.SettingWrites().empty());
    const Outcome forced = machine.Run({"restore", file, "--force"});
    EXPECT_EQ(forced.code, 0) << forced.Both();
    EXPECT_NE(forced.out.find("as --force asks"), std::string::npos);
    EXPECT_EQ(machine.Board(other).EncoderMode(1), 0x00);
}

// Each case starts from a real backup and spoils one thing, so the error can have only that cause.
// The file has to be checked completely before the board is sent or asked for a feature report.
TEST_F(Writes, BrokenFilesSendNoFeatureReportAtAll) {
    const auto file = (scratch / "board.json").string();
    ASSERT_EQ(machine.Run({"backup", file}).code, 0);
    const std::string good = ReadText(file);
    // Replaces the first match only. A missing match fails the test, because an unedited file
    // would be a valid backup and the case would test nothing.
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    struct Broken {
        const char* name;
        std::string text;
        // Mostly the path of the key inside the file, such as settings.pulse-width.byte, so that a
        // user can find the place.
        std::string named;  // what the error must name
    };
    // The edits of "byte": 6 reach the pulse width, which stands at 48 ms, 6 steps of 8 ms. Byte
    // and text are stored side by side and must agree: 56 ms would need byte 7, so that pair is
    // refused rather than one of them being believed.
    const std::vector<Broken> cases = {
        {"cut short", good.substr(0, good.size() / 2), "not JSON"},
        {"not an object", "[1, 2]", "one JSON object"},
        {"a number beyond any type", edited("\"version\": 1", "\"version\": 1e99999"), "not JSON"},
        {"another format", edited("\"zaprix-settings\"", "\"other\""), "format"},
        {"from the future", edited("\"version\": 1", "\"version\": 2"), "format version 2 comes from a newer zaprix"},
        {"version as text", edited("\"version\": 1", "\"version\": \"1\""), "version: must be an integer"},
        {"unknown key", edited("\"time\":", "\"colour\": 1, \"time\":"), "colour: unknown key"},
        {"unknown setting", edited("\"B1B2\":", "\"B1B3\": {\"byte\": 0}, \"B1B2\":"),
         "settings.B1B3: unknown setting"},
        {"byte out of range", edited("\"byte\": 6", "\"byte\": 300"), "settings.pulse-width.byte: 300 is out of range"},
        {"byte as text", edited("\"byte\": 6", "\"byte\": \"6\""), "settings.pulse-width.byte: must be an integer"},
        {"value not listed", edited("\"value\": \"48 ms\"", "\"value\": \"300 ms\""),
         "settings.pulse-width.value: \"300 ms\" is not a value"},
        {"byte and text disagree", edited("\"value\": \"48 ms\"", "\"value\": \"56 ms\""),
         "settings.pulse-width: byte 6 reads \"48 ms\", not \"56 ms\""},
        {"unknown inner key", edited("\"byte\": 6", "\"note\": 1, \"byte\": 6"),
         "settings.pulse-width.note: unknown key"},
        {"settings not an object",
         R"({"format": "zaprix-settings", "version": 1, "board": {"serial": "S1"}, "settings": [1]})",
         "settings: must be an object"},
        {"no serial", edited("\"serial\": \"S1\"", "\"serial-number\": \"S1\""), "board.serial-number: unknown key"},
    };
    for (const auto& c : cases) {
        const auto path = scratch / "broken.json";
        WriteText(path, c.text);
        machine.platform.ClearCalls();
        // Given with --force to show that it overrides only a mismatch of boards, never a file
        // that cannot be read properly.
        const Outcome outcome = machine.Run({"restore", path.string(), "--force"});
        EXPECT_EQ(outcome.code, 2) << c.name;
        EXPECT_NE(outcome.err.find(c.named), std::string::npos) << c.name << ": " << outcome.err;
        EXPECT_NE(outcome.err.find("nothing sent"), std::string::npos) << c.name;
        EXPECT_EQ(machine.platform.CountOf(Op::HidD_SetFeature), 0u) << c.name;
        // Reading is ruled out too, so the file is judged before the board's settings are loaded.
        EXPECT_EQ(machine.platform.CountOf(Op::HidD_GetFeature), 0u) << c.name;
    }
    const Outcome missing = machine.Run({"restore", (scratch / "none.json").string()});
    EXPECT_EQ(missing.code, 2);
}

// A backup is written to a temporary file first and then renamed over the old one, so at every
// moment the name holds a complete file. The hook before the rename stops the command at the point
// where both exist.
TEST_F(Writes, AnInterruptedBackupLeavesTheOldFileIntact) {
    const auto file = scratch / "board.json";
    ASSERT_EQ(machine.Run({"backup", file.string()}).code, 0);
    const std::string first = ReadText(file);

    // Makes the second backup differ from the first, so that old and new content can be told
    // apart.
    Board().SetEncoderMode(1, 0x08);
    // Without --force an existing file is refused and keeps its content.
    const Outcome kept = machine.Run({"backup", file.string()});
    EXPECT_EQ(kept.code, 2);
    EXPECT_NE(kept.err.find("exists; --force replaces it"), std::string::npos);
    EXPECT_EQ(ReadText(file), first);

    // The process ends between the temporary file and the rename.
    struct Interrupted {};
    std::filesystem::path temporary;
    machine.environment.beforeRename = [&](const std::filesystem::path& written) {
        temporary = written;
        throw Interrupted{};
    };
    EXPECT_THROW(machine.Run({"backup", file.string(), "--force"}), Interrupted);
    EXPECT_EQ(ReadText(file), first);
    // The temporary file lies in the target's folder, so the rename stays within one file system
    // and can replace the file in one step.
    EXPECT_EQ(temporary.parent_path(), file.parent_path());
    EXPECT_NE(ReadText(temporary).find("\"byte\": 8"), std::string::npos);  // complete, just not renamed

    // With the hook removed the same command goes through, so the temporary file left by the
    // interrupted run is no obstacle.
    machine.environment.beforeRename = nullptr;
    EXPECT_EQ(machine.Run({"backup", file.string(), "--force"}).code, 0);
    EXPECT_NE(ReadText(file).find("\"byte\": 8"), std::string::npos);
}

}  // namespace
}  // namespace zaprix::test

namespace zaprix::test {
namespace {

// invert.B3 shares its byte with B1 .. B8: with B1 and B8 inverted (0x81), a write of
// B3 from a byte the board did not send would clear them.
TEST(InvertWrites, NeverWipeTheOtherInputsOfTheirByte) {
    // Each fault leaves the command without the present value of the invert byte, in one case with
    // an error from the platform and in the other with every transfer succeeding.
    struct Case {
        const char* name;
        std::function<void(Machine&, device::sim::DeviceId)> fault;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"a failed page of the load",
         [](Machine& m, device::sim::DeviceId) { m.platform.FailNext(Op::HidD_GetFeature); },
         "page 1 of 8 of the read-back failed"},
        {"no general page sent",
         [](Machine& m, device::sim::DeviceId id) {
             // Eight pages still arrive, with 0x20 sent twice and the general page 0x40 absent, so
             // counting pages would not reveal the gap.
             m.Board(id).pageOrder = {0x20, 0x60, 0x80, 0xA0, 0xC0, 0x00, 0x10, 0x20};
         },
         "invert.B3 was not written: the other inputs of its byte are not known"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Machine machine;
        const auto id = machine.Plug(u"S1");
        // B1 is bit 0 and B8 is bit 7. Adding B3, bit 2, to the known byte would give 0x85; adding
        // it to an assumed zero would give 0x04 and lose the other two.
        machine.Board(id).SetRegister(0x49, 0x81);
        c.fault(machine, id);
        const Outcome outcome = machine.Run({"set", "invert.B3=on"});
        EXPECT_EQ(outcome.code, 1) << outcome.Both();
        EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
        // The register keeps 0x81 and no setting write is counted, so the command gave up before
        // writing rather than repairing afterwards.
        EXPECT_EQ(machine.Board(id).Register(0x49), 0x81);
        EXPECT_EQ(machine.Board(id).SettingWrites(), 0);
    }
}

}  // namespace
}  // namespace zaprix::test

namespace zaprix::test {
namespace {

// Two boards with one serial: the serial alone reaches only the first, so it is no
// choice; the device path picks either.
TEST(SameSerial, IsRefusedAndThePathPicksEitherBoard) {
    // Every command that needs a single board must refuse with code 2, list both paths and send no
    // feature report. Reading commands are held to this as well as writing ones.
    Machine machine;
    const auto first = machine.Plug(u"S1");
    const auto second = machine.Plug(u"S1");
    machine.Board(second).SetRegister(0x40, 20);  // 160 ms: which board show read
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"show"}, {"show", "--serial", "S1"}, {"set", "B1B2=1:2"},
          {"backup", "never.json"}, {"selftest"}, {"watch"}}) {
        machine.platform.ClearCalls();
        const Outcome outcome = machine.Run(args);
        EXPECT_EQ(outcome.code, 2) << args[0] << ": " << outcome.Both();
        EXPECT_NE(outcome.err.find("zaprix: 2 boards have the serial S1: " + machine.platform.PathOf(first) + " " +
                                   machine.platform.PathOf(second) + "; pick one with --path"),
                  std::string::npos)
            << outcome.err;
        EXPECT_EQ(machine.platform.CountOf(Op::HidD_SetFeature), 0u) << args[0];
    }
    const Outcome shown = machine.Run({"show", "--path", machine.platform.PathOf(second)});
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_NE(shown.out.find("pulse-width=160 ms"), std::string::npos) << shown.out;
    // The option is accepted before the command's name as well as after it. Encoder 1 changes on
    // the first board only, which shows that the path and not the serial decided.
    const Outcome set = machine.Run({"--path", machine.platform.PathOf(first), "set", "B1B2=1:2"});
    EXPECT_EQ(set.code, 0) << set.err;
    EXPECT_EQ(machine.Board(first).EncoderMode(1), 0x04);
    EXPECT_EQ(machine.Board(second).EncoderMode(1), 0x00);
    const Outcome listed = machine.Run({"list", "--path", machine.platform.PathOf(second)});
    EXPECT_EQ(listed.code, 0);
    // One line of output is one board listed, so the path narrows the list as well.
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 1) << listed.out;
    const Outcome nowhere = machine.Run({"show", "--path", "/dev/hidraw99"});
    // A path with no board behind it has its own exit code, 3, apart from the 2 for an ambiguous
    // choice.
    EXPECT_EQ(nowhere.code, 3);
    EXPECT_NE(nowhere.err.find("no board is at /dev/hidraw99"), std::string::npos) << nowhere.err;
}

}  // namespace
}  // namespace zaprix::test
