// Each command on a small table of machines: no board, one, two, a firmware below
// the gates, a node the user may not open; what it prints and how it ends.

#include "Machine.h"

#include <fstream>

namespace zaprix::test {

// Runs whole command lines against simulated machines and checks exit code, printed text and
// leftover handles. Each table row pairs a Setup, which plugs devices into a new Machine, with
// arguments and the expected result; one parameterised test carries out every row. The setups
// share no state, so rows can run in any order. The two file helpers stand outside the unnamed
// namespace and so have external linkage, unlike the rest.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // An empty or missing file inserts no characters. That only sets failbit on the string stream,
    // and the caller gets an empty string.
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::filesystem::path& file, const std::string& text) {
    // Binary mode keeps each newline one byte on Windows too, matching ReadText, and trunc drops
    // whatever the file held before.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

namespace {

using Setup = std::function<void(Machine&)>;

// Adds nothing, so the commands meet a machine without devices: list, show and doctor end in 3,
// while usage errors, --help and --version don't depend on a board.
const Setup NoBoard = [](Machine&) {};
const Setup OneBoard = [](Machine& m) { m.Plug(u"S1"); };
// The order of plugging matters: show without --serial takes the board listed last, and
// ShowPicksTheLastListed expects S2.
const Setup TwoBoards = [](Machine& m) {
    m.Plug(u"S1");
    m.platform.Plug(device::sim::MakeMouse());
    m.Plug(u"S2");
};
// The version is read byte by byte: 0x0101 prints as 1.1, while the default board's 0x0110 prints
// as 1.10. So 1.1 lies below the gates at 1.2 (rotary-start) and 1.3 (selftest), and 1.10 lies
// above both.
const Setup OldFirmware = [](Machine& m) { m.Plug(u"G1", 0x0101); };
const Setup Denied = [](Machine& m) {
    auto board = device::sim::MakeBoard(u"D1");
    // Owner, group, mode and whether the user may open the node. Doctor repeats all four: "owner
    // root, group root, mode 0600, not open to you".
    board.node = {"root", "root", 0600, false};
    m.platform.Plug(board);
};
// The same closed node as Denied; only the audit differs. Doctor must then name the installed
// rule's path instead of telling the user to install one.
const Setup DeniedWithRule = [](Machine& m) {
    Denied(m);
    m.audit.udevRule = "/usr/lib/udev/rules.d/70-zaprix.rules";
};
// Here the board's own node keeps its defaults and only the USB node is closed to writing. The
// failure therefore comes from reading the model tag, not from opening the board.
const Setup TagUnreadable = [](Machine& m) {
    auto board = device::sim::MakeBoard(u"U1");
    board.productId = 0x2000;  // outside the ranges: only the tag names it a board
    board.usbNode = device::sim::SimNode{"root", "root", 0644, false};
    m.platform.Plug(board);
};
// A vendor interface that opens, out of the product ranges, its tag query stalled.
const Setup Unrecognised = [](Machine& m) {
    auto board = device::sim::MakeBoard(u"N1");
    board.productId = 0x2000;
    m.platform.Plug(board);
    // Fails every such query, not just the next one, so a command that asks again still gets no
    // tag.
    m.platform.FailAlways(Op::HidD_GetIndexedString);
};
// Two boards that differ only in their path. Doctor still ends in 0, since both can be used, but
// it has to warn that the serial alone picks neither.
const Setup SameSerial = [](Machine& m) {
    m.Plug(u"S1");
    m.Plug(u"S1");
};

// One row of the table. The codes in use are 0 for success, 1 for a self-test that can't run on
// the firmware, 2 for arguments refused before anything is written, and 3 when no usable board is
// found.
struct CommandCase {
    const char* name;
    Setup setup;
    std::vector<std::string> args;
    int code;
    std::vector<std::string> shown;  // each somewhere in the output or the errors
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class Commands : public ::testing::TestWithParam<CommandCase> {};

// Plugs the devices, runs the command once, then compares. The checks are EXPECT, not ASSERT, so a
// wrong exit code still lets the texts and the handle counts be reported.
TEST_P(Commands, PrintAndEndAsDocumented) {
    const CommandCase& c = GetParam();
    Machine machine;
    c.setup(machine);
    const Outcome outcome = machine.Run(c.args);
    EXPECT_EQ(outcome.code, c.code) << outcome.Both();
    // Both covers output and errors together, so a row doesn't say which stream carries its text.
    // An empty list, as in SetNone, leaves only the exit code and the common checks.
    for (const auto& text : c.shown)
        EXPECT_NE(outcome.Both().find(text), std::string::npos) << text << "\n" << outcome.Both();
    // A usage error is the program's own, not the parser's.
    if (c.code == 2) {
        // Searching backwards from position 0 can match only at the very start, so 0 means the
        // errors begin with this prefix. The gated set, SetGated, also ends in 2 and is held to
        // it.
        EXPECT_EQ(outcome.err.rfind("zaprix: ", 0), 0u) << outcome.err;
    }
    // Whatever the command did, it left nothing open and misused no handle.
    EXPECT_EQ(machine.platform.OpenDeviceHandleCount(), 0u);
    // The counts are taken after Run has returned and while the machine still lives, so they show
    // what the command itself released.
    EXPECT_EQ(machine.platform.OpenSetCount(), 0u);
    EXPECT_EQ(machine.platform.EventCount(), 0u);
    EXPECT_EQ(machine.platform.Misuses(), 0u);
}

// The start of a simulated device path, with the backslashes doubled for C++. Rows append "0#" for
// the device plugged first, and would need another number if their setup plugged something before
// it.
const std::string SimPath = "\\\\?\\hid#vid_sim&pid_sim#";

// The lambda at the end turns each row's name into the test's name. GoogleTest accepts only
// letters, digits and underscores there, and no name twice in the suite.
INSTANTIATE_TEST_SUITE_P(
    Machines, Commands,
    ::testing::Values(
        CommandCase{"ListNone", NoBoard, {"list"}, 3, {"zaprix: no usable board is connected"}},
        CommandCase{"ListOne", OneBoard, {"list"}, 0, {"S1  5e3a:1140  1.10   " + SimPath + "0#"}},
        CommandCase{"ListTwoSkipsTheMouse",
                    TwoBoards,
                    {"list", "--json"},
                    0,
                    {"\"serial\": \"S1\"", "\"serial\": \"S2\"", "\"firmware\": \"1.10\""}},
        CommandCase{"ListBySerial", TwoBoards, {"list", "--serial", "S2"}, 0, {"S2  5e3a:1140"}},
        CommandCase{"ListUnknownSerial", TwoBoards, {"list", "--serial", "S9"}, 3,
                    {"zaprix: no board with the serial S9 is connected"}},
        CommandCase{"ListDenied", Denied, {"list"}, 3, {"-  " + SimPath + "0#", "cannot be opened: Permission denied"}},
        CommandCase{"VerboseNamesTheFailedCall",
                    Denied,
                    {"list", "-v"},
                    3,
                    {"CreateFileA (" + SimPath + "0#", ") failed: Permission denied"}},

        CommandCase{
            "DoctorNone", NoBoard, {"doctor"}, 3, {"no HID interface of vendor 5e3a", "fix: plug the board in"}},
        CommandCase{"DoctorOne", OneBoard, {"doctor"}, 0, {"ok: board S1 (5e3a:1140, firmware 1.10)", "can be used"}},
        CommandCase{"DoctorDenied",
                    Denied,
                    {"doctor"},
                    3,
                    {"cannot be opened: Permission denied", "owner root, group root, mode 0600, not open to you",
                     "70-zaprix.rules is not installed", "sudo tee /etc/udev/rules.d/70-zaprix.rules",
                     "ATTRS{idVendor}==\"5e3a\", TAG+=\"uaccess\"", "sudo udevadm control --reload-rules",
                     "sudo udevadm trigger --action=change"}},
        CommandCase{
            "DoctorDeniedWithTheRule",
            DeniedWithRule,
            {"doctor", "--json"},
            3,
            {"\"kind\": \"cannot-open\"", "installed at /usr/lib/udev/rules.d/70-zaprix.rules", "\"usable\": false"}},
        CommandCase{"DoctorTagUnreadable",
                    TagUnreadable,
                    {"doctor"},
                    3,
                    {"USB device node of", "not writable, so the model tag cannot be read (Permission denied)",
                     "mode 0644", "product ID 2000 is not recognised as a board"}},
        CommandCase{"DoctorUnrecognised",
                    Unrecognised,
                    {"doctor"},
                    3,
                    {"problem: " + SimPath + "0#", "(5e3a:2000) is of the board's vendor but not recognised as a board",
                     "product ID 2000 lies outside the ranges of boards without a model tag",
                     "the model-tag query failed (failed on command)", "fix: "}},
        CommandCase{"ShowUnrecognised", Unrecognised, {"show"}, 3, {"is not recognised as a board"}},
        CommandCase{"DoctorUnknownSerial",
                    OneBoard,
                    {"doctor", "--serial", "S9"},
                    3,
                    {"no board with the serial S9 is listed"}},
        CommandCase{"DoctorSameSerial",
                    SameSerial,
                    {"doctor"},
                    0,
                    {"2 boards have the serial S1", "zaprix refuses the serial alone", "--path PATH", "ok: board S1"}},

        CommandCase{"ShowNone", NoBoard, {"show"}, 3, {"no board is connected"}},
        CommandCase{"ShowOne",
                    OneBoard,
                    {"show"},
                    0,
                    {"Manufacturer: ZAPRIX", "Product:      ZAPRIX USB input interface", "Serial:       S1",
                     "Firmware:     1.10", "  B1B2=off", "  B31B32=off", "  invert.B32=off", "  pulse-width=48 ms",
                     "  rotary-pulse=off", "  rotary-start=Auto"}},
        CommandCase{"ShowPicksTheLastListed", TwoBoards, {"show"}, 0, {"Serial:       S2"}},
        CommandCase{"ShowBySerial",
                    TwoBoards,
                    {"show", "--serial", "S1", "--json"},
                    0,
                    {"\"serial\": \"S1\"", "\"pulse-width\": {", "\"byte\": 6", "\"value\": \"48 ms\""}},
        CommandCase{"ShowUnknownSerial", TwoBoards, {"show", "--serial", "S9"}, 3, {"no board with the serial S9"}},
        CommandCase{"ShowOldFirmware",
                    OldFirmware,
                    {"show"},
                    0,
                    {"Firmware:     1.1", "rotary-start=Auto   (the window keeps it disabled"}},
        CommandCase{"ShowDenied",
                    Denied,
                    {"show"},
                    3,
                    {"zaprix: a board is connected at " + SimPath + "0#", "but cannot be opened (Permission denied)",
                     "'zaprix doctor' says what stands in the way"}},

        CommandCase{"SelftestOne", OneBoard, {"selftest", "-v"}, 0, {"Passed\n", "raw reply: 0 0"}},
        CommandCase{
            "SelftestOldFirmware", OldFirmware, {"selftest"}, 1, {"needs firmware 1.3 or later; this board has 1.1"}},
        CommandCase{"SelftestNone", NoBoard, {"selftest", "--json"}, 3, {}},

        CommandCase{"SetOne",
                    OneBoard,
                    {"set", "B1B2=1:2", "pulse-width=200ms", "rotary-start=auto"},
                    0,
                    {"B1B2=1:2\n", "pulse-width=200 ms\n", "rotary-start=Auto\n"}},
        CommandCase{"SetGated",
                    OldFirmware,
                    {"set", "rotary-start=5"},
                    2,
                    {"rotary-start needs firmware 1.2 or later; this board has 1.1", "nothing written"}},
        CommandCase{"SetNone", NoBoard, {"set", "B1B2=1:2"}, 3, {}},

        CommandCase{"UsageWithoutCommand", NoBoard, {}, 2, {"zaprix: no command given; the commands are list,"}},
        CommandCase{"UsageUnknownCommand", NoBoard, {"-v", "frobnicate"}, 2, {"zaprix: frobnicate is no command"}},
        CommandCase{"UsageUnknownOption", OneBoard, {"show", "--colour"}, 2, {"zaprix: show: --colour is not expected"}},
        CommandCase{"UsageNoAssignment", OneBoard, {"set"}, 2, {"zaprix: set needs NAME=VALUE assignments"}},
        CommandCase{"UsageNoFile", OneBoard, {"restore", "--force"}, 2, {"zaprix: restore needs the backup to read"}},
        CommandCase{"UsageJsonWhereThereIsNone", OneBoard, {"--json", "set", "B1B2=off"}, 2,
                    {"zaprix: set has no --json output"}},
        CommandCase{"OptionsBeforeTheCommand", TwoBoards, {"-v", "--serial", "S1", "--json", "show"}, 0,
                    {"\"serial\": \"S1\""}},
        CommandCase{"HelpOfACommand", NoBoard, {"restore", "--help"}, 0, {"--dry-run", "--serial", "--force"}},
        CommandCase{"Version", NoBoard, {"--version"}, 0, {"zaprix 1.10"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Kept out of the table because the board has to be changed after it is plugged in, through the id
// that Plug returns.
TEST(Selftest, AFailedInputIsNamedAndEndsInOne) {
    Machine machine;
    const auto id = machine.Plug(u"S1");
    // Verdict 7 names the input: it comes out as "Failed on B7" and as the second number of the
    // raw reply, "0 7". A passing board gives "0 0".
    machine.Board(id).selfTestVerdict = 7;
    const Outcome outcome = machine.Run({"selftest", "--json"});
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.out.find("\"verdict\": \"Failed on B7\""), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("\"raw\": \"0 7\""), std::string::npos) << outcome.out;
}

}  // namespace
}  // namespace zaprix::test
