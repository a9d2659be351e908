// The files the command line touches: what a backup may replace, and what restore
// may read, before the board is asked anything.

#include "Machine.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#endif

namespace zaprix::test {
namespace {

namespace fs = std::filesystem;

// Lacks the format marker that HoldsABackup looks for, so a row that expects a backup cannot pass
// on the untouched file, and a refused row can compare the whole text to show that nothing was
// changed.
const std::string Old = "the old backup\n";

#ifndef _WIN32
// fs::status follows links and its type is dropped, so only permission bits are compared. The mask
// also covers the set-user-ID, set-group-ID and sticky bits, so one of those turning up would
// break the equality too.
fs::perms Perms(const fs::path& file) { return fs::status(file).permissions() & fs::perms::mask; }
#endif

// One row of the table below, filled by position, so the order of the fields matters. The test
// calls prepare before the command runs and check after it, and check runs for refusals as well as
// for successes.
struct TargetCase {
    // Becomes the end of the test's name through the generator that closes the table, so it must
    // be unique in the table and hold only letters, digits or underscores.
    const char* name;
    // Makes what stands at the target's name; gives the name. Empty: not on this system.
    std::function<fs::path(const Scratch&)> prepare;
    // False leaves --force off the command line. That is refused with code 2 where a file exists
    // (RegularWithoutForce) and succeeds where the name is free (Absent).
    bool force = true;
    int code = 0;
    std::string said;  // in the errors, when refused
    // What must hold afterwards, beside the exit code.
    std::function<void(const Scratch&, const fs::path&)> check;
};

// GoogleTest finds this through the argument's namespace when it prints a parameter. Without it a
// failing row would be shown as raw bytes, so it has to stay in the same namespace as TargetCase.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class BackupTargets : public ::testing::TestWithParam<TargetCase> {};

// A plain substring match, which depends on the single space after the colon in the written file.
// It tells a backup from the old text but does not parse the file or look at its settings.
bool HoldsABackup(const fs::path& file) { return ReadText(file).find("\"format\": \"zaprix-settings\"") != std::string::npos; }

TEST_P(BackupTargets, OnlyARegularFileIsEverReplaced) {
    const TargetCase& c = GetParam();
    Scratch scratch;
    const fs::path target = c.prepare(scratch);
    // This must come before the run: an empty path would otherwise reach the command as an empty
    // argument. GTEST_SKIP returns from the test, so check is not called either.
    if (target.empty()) GTEST_SKIP() << "no " << c.name << " here";
    Machine machine;
    machine.Plug(u"S1");
    std::vector<std::string> args = {"backup", target.string()};
    if (c.force) args.push_back("--force");
    const Outcome outcome = machine.Run(args);
    EXPECT_EQ(outcome.code, c.code) << outcome.Both();
    if (c.code != 0) {
        // Searching for an empty string succeeds at position 0, so a row with a non-zero code
        // needs a text in said or this line proves nothing.
        EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("no backup written"), std::string::npos) << outcome.err;
        // Refused before the board was asked for anything.
        EXPECT_EQ(machine.platform.CountOf(Op::HidD_GetFeature), 0u);
    }
    // Judges what is on disk, which the exit code alone cannot show: for example, that a refused
    // target still has its old content or type.
    c.check(scratch, target);
    // No temporary file is left beside it.
    for (const auto& name : scratch.Files()) EXPECT_FALSE(name.ends_with(".tmp")) << name;
}

// The error_code overload keeps a system that forbids links from throwing; the empty path then
// makes the test skip. A relative target is stored as given and resolves from the link's own
// folder, so "real.json" means the file beside link.json.
fs::path Link(const Scratch& scratch, const fs::path& to) {
    std::error_code ec;
    fs::create_symlink(to, scratch / "link.json", ec);
    return ec ? fs::path() : scratch / "link.json";
}

#ifndef _WIN32
// A device node of the test's own where it may make one (as root, who could also
// replace /dev/null if the check failed); /dev/null itself otherwise, whose folder
// an ordinary user cannot write to.
fs::path DeviceNode(const Scratch& scratch) {
    const fs::path node = scratch / "null";
    // A node already there is reused, since mknod fails on an existing name. Without the privilege
    // to make one, mknod also fails and the fallback is taken; either way the result is a
    // character device.
    if (fs::exists(node) || ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return node;
    return "/dev/null";
}
#endif

INSTANTIATE_TEST_SUITE_P(
    Table, BackupTargets,
    ::testing::Values(
        TargetCase{"Absent", [](const Scratch& s) { return s / "board.json"; }, false, 0, "",
                   [](const Scratch&, const fs::path& t) { EXPECT_TRUE(HoldsABackup(t)); }},
        TargetCase{"RegularWithoutForce",
                   [](const Scratch& s) {
                       WriteText(s / "board.json", Old);
                       return s / "board.json";
                   },
                   false, 2, "exists; --force replaces it",
                   [](const Scratch&, const fs::path& t) { EXPECT_EQ(ReadText(t), Old); }},
        TargetCase{"Regular",
                   [](const Scratch& s) {
                       WriteText(s / "board.json", Old);
                       return s / "board.json";
                   },
                   true, 0, "", [](const Scratch&, const fs::path& t) { EXPECT_TRUE(HoldsABackup(t)); }},
#ifndef _WIN32
        TargetCase{"PrivateFileKeepsItsMode",
                   [](const Scratch& s) {
                       // A file put in place by a rename brings its own mode along, so the
                       // restricted mode has to be carried over for the check to hold. It is set
                       // after the text is written and before the command runs.
                       WriteText(s / "board.json", Old);
                       fs::permissions(s / "board.json", fs::perms::owner_read | fs::perms::owner_write);
                       return s / "board.json";
                   },
                   true, 0, "",
                   [](const Scratch&, const fs::path& t) {
                       EXPECT_TRUE(HoldsABackup(t));
                       EXPECT_EQ(Perms(t), fs::perms::owner_read | fs::perms::owner_write);
                   }},
#endif
        TargetCase{"LinkToAFileWritesTheFile",
                   [](const Scratch& s) {
                       WriteText(s / "real.json", Old);
                       return Link(s, "real.json");
                   },
                   true, 0, "",
                   [](const Scratch& s, const fs::path& t) {
                       // Renaming onto the link's own name would replace the link and leave
                       // real.json with the old text. The three checks together show that the link
                       // stayed, still points to the same place, and that the new content went to
                       // its target.
                       EXPECT_TRUE(fs::is_symlink(t));
                       EXPECT_EQ(fs::read_symlink(t), fs::path("real.json"));
                       EXPECT_TRUE(HoldsABackup(s / "real.json"));
                   }},
        TargetCase{"DanglingLinkIsRefused", [](const Scratch& s) { return Link(s, s / "nowhere.json"); }, true, 2,
                   "which does not exist; not writing through it",
                   [](const Scratch& s, const fs::path& t) {
                       // is_symlink looks at the link itself, while exists looks for its target,
                       // so this shows both that the link was left alone and that no file was
                       // created through it.
                       EXPECT_TRUE(fs::is_symlink(t));
                       EXPECT_FALSE(fs::exists(s / "nowhere.json"));
                   }},
        TargetCase{"Folder",
                   [](const Scratch& s) {
                       fs::create_directory(s / "folder");
                       return s / "folder";
                   },
                   true, 2, "is a folder; a backup replaces only a regular file",
                   [](const Scratch&, const fs::path& t) { EXPECT_TRUE(fs::is_directory(t)); }},
#ifndef _WIN32
        TargetCase{"Fifo",
                   [](const Scratch& s) {
                       const fs::path fifo = s / "fifo";
                       // Nothing reads from this pipe, so an ordinary open for writing would block
                       // and hang the test instead of failing it. If the pipe cannot be made, the
                       // empty path skips the row.
                       return ::mkfifo(fifo.c_str(), 0600) == 0 ? fifo : fs::path();
                   },
                   true, 2, "is a named pipe (FIFO)",
                   [](const Scratch&, const fs::path& t) { EXPECT_TRUE(fs::is_fifo(t)); }},
        TargetCase{"DeviceNode", [](const Scratch& s) { return DeviceNode(s); }, true, 2, "is a character device",
                   [](const Scratch&, const fs::path& t) { EXPECT_TRUE(fs::is_character_file(t)); }},
        TargetCase{"LinkToADevice", [](const Scratch& s) { return Link(s, DeviceNode(s)); }, true, 2,
                   "is a character device",
                   [](const Scratch&, const fs::path& t) { EXPECT_TRUE(fs::is_symlink(t)); }},
#else
        TargetCase{"DeviceName", [](const Scratch&) { return fs::path("NUL"); }, true, 2, "NUL is a character device",
                   [](const Scratch&, const fs::path&) {}},
#endif
        TargetCase{"PlantedTemporaryName",
                   [](const Scratch& s) {
                       // The name the temporary file once had, planted as a link to a file
                       // of someone else's choosing, or where links cannot be made, as a
                       // file of someone else's.
                       if (Link(s, s / "victim").empty()) {
                           WriteText(s / ".board.json.tmp0", "planted\n");
                       } else {
                           // The rename moves the link itself, not its target. The victim does not
                           // exist, so the link dangles, and a command that opened this name and
                           // followed it would create the victim. The name ends in ".tmp0", so the
                           // search for leftover ".tmp" files does not trip over it.
                           fs::rename(s / "link.json", s / ".board.json.tmp0");
                       }
                       return s / "board.json";
                   },
                   false, 0, "",
                   [](const Scratch& s, const fs::path& t) {
                       EXPECT_TRUE(HoldsABackup(t));
                       EXPECT_FALSE(fs::exists(s / "victim"));
                       // A dangling link has no text to read, so the text is compared only for a
                       // plain file. That also covers a link which was replaced by a regular file:
                       // it would no longer be a link, and its content would not match.
                       if (!fs::is_symlink(s / ".board.json.tmp0")) {
                           EXPECT_EQ(ReadText(s / ".board.json.tmp0"), "planted\n");
                       }
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BackupTemporary, IsCreatedBesideTheFileItBecomesUnderAnUnguessableName) {
    Scratch scratch;
    WriteText(scratch / "real.json", Old);
    fs::create_directory(scratch / "links");
    std::error_code ec;
    // The relative target resolves from the links folder, so it reaches real.json one level up.
    // The link and its file thus lie in different folders, which lets the test tell which of the
    // two the temporary file was put in.
    fs::create_symlink("../real.json", scratch / "links" / "board.json", ec);
    if (ec) GTEST_SKIP() << "no symbolic links here";
    Machine machine;
    machine.Plug(u"S1");
    std::vector<fs::path> temporaries;
    machine.environment.beforeRename = [&](const fs::path& written) { temporaries.push_back(written); };
    // Two runs on the same machine object give two names to compare. Both need --force, because
    // real.json exists from the start.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(machine.Run({"backup", (scratch / "links" / "board.json").string(), "--force"}).code, 0);
    }
    // Stops here unless the hook ran once per run, as both elements are indexed below.
    ASSERT_EQ(temporaries.size(), 2u);
    // In the folder of the file the link names, so the rename stays on its file system.
    EXPECT_EQ(fs::weakly_canonical(temporaries[0].parent_path()), fs::weakly_canonical(scratch / "real.json").parent_path());
    EXPECT_NE(temporaries[0], temporaries[1]);
    EXPECT_TRUE(HoldsABackup(scratch / "real.json"));
}

}  // namespace
}  // namespace zaprix::test

namespace zaprix::test {
namespace {

// Has no exit code or check of its own, unlike TargetCase: each row must end with code 2 and no
// feature transfer, and differs only in the file and the message.
struct InputCase {
    const char* name;
    std::function<fs::path(const Scratch&)> prepare;  // empty path: not on this system
    std::string said;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class RestoreInputs : public ::testing::TestWithParam<InputCase> {};

// Restore looks at the file before anything could block or fill the memory, and
// before the board is asked anything.
TEST_P(RestoreInputs, AreRefusedBeforeTheBoardIsAsked) {
    const InputCase& c = GetParam();
    Scratch scratch;
    const fs::path file = c.prepare(scratch);
    if (file.empty()) GTEST_SKIP() << "no " << c.name << " here";
    Machine machine;
    machine.Plug(u"S1");
    const Outcome outcome = machine.Run({"restore", file.string(), "--force"});
    EXPECT_EQ(outcome.code, 2) << outcome.Both();
    // With a start position of 0, rfind can match only at the very beginning, so this tests for a
    // prefix: the error output must open with the program's name.
    EXPECT_EQ(outcome.err.rfind("zaprix: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("nothing sent"), std::string::npos) << outcome.err;
    // The JSON library's own exception text must not leak into the message, which should be in the
    // command's words.
    EXPECT_EQ(outcome.err.find("json.exception"), std::string::npos) << outcome.err;
    // Both directions are counted, so neither a read-back nor a write can have begun.
    EXPECT_EQ(machine.platform.CountOf(Op::HidD_GetFeature), 0u);
    EXPECT_EQ(machine.platform.CountOf(Op::HidD_SetFeature), 0u);
}

fs::path Written(const Scratch& scratch, const std::string& text) {
    WriteText(scratch / "in.json", text);
    return scratch / "in.json";
}

// Left open after a comma, so each row adds its members and the closing brace. In
// LargerThanAnyBackup, the 44 characters here, 1048576 spaces and one brace make 1048621 bytes,
// just over the limit. That text is also invalid JSON because of the comma, so the expected
// message requires the size to be judged before the syntax.
const std::string Header = R"({"format": "zaprix-settings", "version": 1, )";

// The positions in the messages count from 1. In BrokenOnTheThirdLine two spaces precede "oops",
// so the fault is at column 3. The Empty row holds a single newline, so a file of nothing but
// white space must count as empty, too.
INSTANTIATE_TEST_SUITE_P(
    Table, RestoreInputs,
    ::testing::Values(
        InputCase{"Folder",
                  [](const Scratch& s) {
                      fs::create_directory(s / "folder");
                      return s / "folder";
                  },
                  "is a folder, not a backup"},
#ifndef _WIN32
        InputCase{"Fifo",
                  [](const Scratch& s) {
                      const fs::path fifo = s / "fifo";
                      // No one writes to this pipe, so opening it for reading in the ordinary way
                      // would wait forever; its type has to be found out first.
                      return ::mkfifo(fifo.c_str(), 0600) == 0 ? fifo : fs::path();
                  },
                  "is a named pipe (FIFO), not a backup"},
        InputCase{"EndlessDevice", [](const Scratch&) { return fs::path("/dev/zero"); }, "is a character device"},
#else
        InputCase{"DeviceName", [](const Scratch&) { return fs::path("NUL"); }, "NUL is a character device"},
#endif
        InputCase{"Missing", [](const Scratch& s) { return s / "none.json"; }, "none.json"},
        InputCase{"LargerThanAnyBackup",
                  [](const Scratch& s) { return Written(s, Header + std::string(1024 * 1024, ' ') + "}"); },
                  "no backup is larger than 1048576"},
        InputCase{"Empty", [](const Scratch& s) { return Written(s, "\n"); }, "the file is empty"},
        InputCase{"SomeOtherText", [](const Scratch& s) { return Written(s, "root:x:0:0:root:/root:/bin/bash\n"); },
                  "does not begin with '{' but with other text (line 1, column 1)"},
        InputCase{"BrokenOnTheThirdLine", [](const Scratch& s) { return Written(s, "{\n  \"format\": 1,\n  oops\n}"); },
                  "not JSON at line 3, column 3"},
        InputCase{"CutShort", [](const Scratch& s) { return Written(s, "{\n  \"format\": \"zaprix-settings\",\n"); },
                  "in the middle of the JSON"},
        InputCase{"TwoBoards",
                  [](const Scratch& s) {
                      // Parsing into an object commonly keeps just one of two equal keys, which
                      // would hide that the file names both S1 and S9. The repeat has to be
                      // noticed while the text is being read.
                      return Written(s, Header + R"("board": {"serial": "S1"}, "board": {"serial": "S9"},
                                                   "settings": {}})");
                  },
                  "board: appears twice"},
        InputCase{"ASettingTwice",
                  [](const Scratch& s) {
                      return Written(s, Header + R"("board": {"serial": "S1"},
                          "settings": {"B1B2": {"byte": 2}, "B1B2": {"byte": 4}}})");
                  },
                  "settings.B1B2: appears twice"},
        InputCase{"AByteTwice",
                  [](const Scratch& s) {
                      // The same rule at the deepest level. The message gives the full path to the
                      // key, settings.B1B2.byte, where the row before stops at settings.B1B2.
                      return Written(s, Header + R"("board": {"serial": "S1"},
                          "settings": {"B1B2": {"byte": 2, "byte": 4}}})");
                  },
                  "settings.B1B2.byte: appears twice"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zaprix::test
