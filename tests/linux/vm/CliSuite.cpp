// zaprix on the VM's kernel: the commands against a uhid board and the USB board
// through hidraw, and the doctor run by an unprivileged user on a node only root may
// open.

#include "CliRun.h"
#include "GadgetBoard.h"
#include "Guest.h"
#include "UhidBoard.h"
#include "cli/Cli.h"
#include "cli/Signals.h"
#include "device/linux/HidrawPlatform.h"
#include "device/linux/NodeAudit.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zaprix::vmtest {
namespace {

using namespace std::chrono_literals;

class CliSuite : public ::testing::Test {
protected:
    void SetUp() override {
        board.WithModel([](device::sim::SimulatedBoard& m) {
            m.SetEncoderMode(1, 2);
            m.SetEncoderMode(9, 8);
            m.SetRegister(0x40, 10);  // 80 ms
            m.SetInverted(3, true);
            m.SetRegister(0x4D, 1);
        });
        ASSERT_TRUE(board.Create());
        ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf(serial).has_value(); }, 20s)) << "no hidraw node";
        node = *HidrawNodeOf(serial);
    }

    std::array<std::uint8_t, 256> Registers() {
        std::array<std::uint8_t, 256> registers{};
        board.WithModel([&](device::sim::SimulatedBoard& m) {
            for (int r = 0; r < 256; ++r)
                registers[static_cast<std::size_t>(r)] = m.Register(static_cast<std::uint8_t>(r));
        });
        return registers;
    }

    const std::string serial = "ZX-CLI-0001";
    UhidBoard board{UhidIdentity{.serial = serial}};
    std::string node;
};

TEST_F(CliSuite, ListShowSetBackupRestoreAndSelftestThroughHidraw) {
    const Outcome list = RunCli({"list"});
    EXPECT_EQ(list.code, 0) << list.err;
    // A uhid board has no USB device: no strings, so its version is not trusted, in list
    // as in show.
    EXPECT_TRUE(Has(list.out, serial + "  5e3a:1140  unknown " + node)) << list.out;

    const Outcome show = RunCli({"show", "--serial", serial});
    EXPECT_EQ(show.code, 0) << show.err;
    for (const char* line : {"  B1B2=1:1\n", "  B17B18=1:4\n", "  invert.B3=on\n", "  pulse-width=80 ms\n",
                             "  rotary-pulse=on\n", "  rotary-start=Auto"}) {
        EXPECT_TRUE(Has(show.out, line)) << line << "\n" << show.out;
    }
    // A uhid board has no USB device: no strings, so no version the gates could trust.
    EXPECT_TRUE(Has(show.out, "Firmware:     unknown")) << show.out;

    const auto before = Registers();
    const std::string file = "/tmp/zaprix-vm-backup.json";
    std::filesystem::remove(file);
    const Outcome backup = RunCli({"backup", file});
    ASSERT_EQ(backup.code, 0) << backup.err;

    const Outcome set = RunCli({"set", "B1B2=1:4", "invert.B3=off", "invert.B30=on", "pulse-width=16ms"});
    EXPECT_EQ(set.code, 0) << set.err;
    board.WithModel([](device::sim::SimulatedBoard& m) {
        EXPECT_EQ(m.EncoderMode(1), 8);
        EXPECT_FALSE(m.Inverted(3));
        EXPECT_TRUE(m.Inverted(30));
        EXPECT_EQ(m.Register(0x40), 2);
    });

    const Outcome dry = RunCli({"restore", file, "--dry-run"});
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_TRUE(Has(dry.out, "would set B1B2=1:1 (now 1:4)")) << dry.out;
    const Outcome restore = RunCli({"restore", file});
    EXPECT_EQ(restore.code, 0) << restore.err << restore.out;
    EXPECT_EQ(Registers(), before);

    const Outcome selftest = RunCli({"selftest"});
    EXPECT_EQ(selftest.code, 1);
    EXPECT_TRUE(Has(selftest.err, "needs firmware 1.3 or later; the board did not tell its version")) << selftest.err;
}

// The same commands on the USB board: its firmware from bcdDevice, so the
// self-diagnostic runs (and finds B7 at fault).
TEST_F(CliSuite, TheCommandsOnTheUsbBoardWithItsFirmwareAndSelfDiagnostic) {
    const std::string usbSerial = "ZX-CLI-0013";
    GadgetBoard usb(GadgetIdentity{.serial = usbSerial});
    usb.WithModel([](device::sim::SimulatedBoard& m) {
        m.SetEncoderMode(1, 2);
        m.SetRegister(0x40, 10);  // 80 ms
        m.selfTestVerdict = 7;
    });
    ASSERT_TRUE(usb.Plug());
    ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf(usbSerial).has_value(); }, 60s)) << "no hidraw node";
    const std::string usbNode = *HidrawNodeOf(usbSerial);
    const auto registers = [&] {
        std::array<std::uint8_t, 256> r{};
        usb.WithModel([&](device::sim::SimulatedBoard& m) {
            for (int i = 0; i < 256; ++i) r[static_cast<std::size_t>(i)] = m.Register(static_cast<std::uint8_t>(i));
        });
        return r;
    };

    const Outcome list = RunCli({"list"});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_TRUE(Has(list.out, usbSerial + "  5e3a:1140  1.3")) << list.out;
    EXPECT_TRUE(Has(list.out, usbNode)) << list.out;
    const Outcome show = RunCli({"show", "--serial", usbSerial});
    EXPECT_EQ(show.code, 0) << show.err;
    for (const char* line : {"Firmware:     1.3\n", "  B1B2=1:1\n", "  pulse-width=80 ms\n"}) {
        EXPECT_TRUE(Has(show.out, line)) << line << "\n" << show.out;
    }

    const auto before = registers();
    const std::string file = "/tmp/zaprix-vm-usb-backup.json";
    std::filesystem::remove(file);
    const Outcome backup = RunCli({"backup", "--serial", usbSerial, file});
    ASSERT_EQ(backup.code, 0) << backup.err;
    const Outcome set =
        RunCli({"set", "--serial", usbSerial, "B1B2=1:4", "invert.B3=on", "invert.B30=on", "pulse-width=16ms"});
    EXPECT_EQ(set.code, 0) << set.err;
    usb.WithModel([](device::sim::SimulatedBoard& m) {
        EXPECT_EQ(m.EncoderMode(1), 8);
        EXPECT_TRUE(m.Inverted(3));
        EXPECT_TRUE(m.Inverted(30));
        EXPECT_EQ(m.Register(0x40), 2);
    });
    const Outcome restore = RunCli({"restore", "--serial", usbSerial, file});
    EXPECT_EQ(restore.code, 0) << restore.err << restore.out;
    EXPECT_EQ(registers(), before);

    const Outcome selftest = RunCli({"selftest", "--serial", usbSerial, "-v"});
    EXPECT_EQ(selftest.code, 1) << selftest.err;
    EXPECT_EQ(selftest.out, "Failed on B7\nraw reply: 0 7\n");
    EXPECT_EQ(usb.Ep0Faults(), 0);
}

TEST_F(CliSuite, DoctorAsAnUnprivilegedUserOnARootOnlyNode) {
    ASSERT_EQ(::chown(node.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(node.c_str(), 0600), 0);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // nobody: no group of the node's, no capability to pass its mode.
        ::close(pipeFds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
        const Outcome doctor = RunCli({"doctor"});
        const std::string text = doctor.out + doctor.err;
        (void)!::write(pipeFds[1], text.data(), text.size());
        ::_exit(doctor.code);
    }
    ::close(pipeFds[1]);
    std::string text;
    std::array<char, 4096> chunk{};
    for (ssize_t got; (got = ::read(pipeFds[0], chunk.data(), chunk.size())) > 0;)
        text.append(chunk.data(), static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << text;
    EXPECT_TRUE(Has(text, node + " (5e3a:1140) cannot be opened: Permission denied")) << text;
    // The initramfs has no user database: owner and group show as their numbers.
    EXPECT_TRUE(Has(text, "mode 0600, not open to you")) << text;
    EXPECT_TRUE(Has(text, "group root") || Has(text, "group 0")) << text;
    // Whether the image carries the rule or not, it is named, and with no udev running
    // the fix that works here is the node given by hand.
    EXPECT_TRUE(Has(text, "70-zaprix.rules is not installed") || Has(text, "the udev rule is installed at ")) << text;
    EXPECT_TRUE(Has(text, "udev is not running here")) << text;
    EXPECT_TRUE(Has(text, "  fix: without udev, give the node to your user by hand")) << text;
    EXPECT_TRUE(Has(text, "      sudo setfacl -m u:$(id -un):rw " + node)) << text;
}

std::string ReadText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(CliSuite, ABackupFromABoardThatStopsAfterItsSecondPageKeepsTheOldFile) {
    const std::string file = "/tmp/zaprix-vm-kept.json";
    std::filesystem::remove(file);
    ASSERT_EQ(RunCli({"backup", file}).code, 0);
    const std::string old = ReadText(file);
    board.WithModel([](device::sim::SimulatedBoard& m) { m.SetEncoderMode(2, 8); });
    // The request and two pages answered; the kernel waits out the third.
    board.SetAnswersLeft(3);
    const Outcome backup = RunCli({"backup", file, "--force"});
    board.SetAnswersLeft(-1);
    EXPECT_EQ(backup.code, 1) << backup.out << backup.err;
    EXPECT_TRUE(Has(backup.err, "page 3 of 8 of the read-back failed")) << backup.err;
    EXPECT_TRUE(Has(backup.err, "no backup written")) << backup.err;
    EXPECT_EQ(ReadText(file), old);
}

TEST_F(CliSuite, RestoreStoppedByCtrlCWritesNothingMoreAndEndsAtOnce) {
    const std::string file = "/tmp/zaprix-vm-restore.json";
    std::filesystem::remove(file);
    ASSERT_EQ(RunCli({"backup", file}).code, 0);
    board.WithModel([](device::sim::SimulatedBoard& m) {
        m.SetEncoderMode(1, 8);
        m.SetEncoderMode(2, 8);
        m.SetRegister(0x40, 3);
    });
    // The load (the request, eight pages) and the first write answered; the second
    // write is left hanging, as by a board that stopped answering.
    const int handed = board.FeatureRequests();
    board.SetAnswersLeft(9 + 1);
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(output[0]);
        cli::StopOnSignals();
        device::linux_hid::HidrawPlatform platform;
        cli::Environment environment(platform);
        environment.interrupted = cli::StopRequested;
        std::ostringstream out, err;
        const int code = cli::Run({"restore", file}, environment, out, err);
        const std::string text = out.str() + err.str();
        (void)!::write(output[1], text.data(), text.size());
        ::_exit(code);
    }
    ::close(output[1]);
    ASSERT_TRUE(WaitUntil([&] { return board.FeatureRequests() >= handed + 11; }, 30s)) << "the second write never came";
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(child, SIGINT), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
    std::string text;
    std::array<char, 4096> chunk{};
    for (ssize_t got; (got = ::read(output[0], chunk.data(), chunk.size())) > 0;)
        text.append(chunk.data(), static_cast<std::size_t>(got));
    ::close(output[0]);
    board.SetAnswersLeft(-1);
    std::printf("restore ended %lld ms after SIGINT\n", static_cast<long long>(took.count()));
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 1) << text;
    EXPECT_TRUE(Has(text, "interrupted at the write of")) << text;
    EXPECT_TRUE(Has(text, "zaprix: written: B1B2=1:1")) << text;
    EXPECT_TRUE(Has(text, "zaprix: not written: B3B4=off pulse-width=80 ms")) << text;
    // Nothing was asked of the board after the hanging write.
    EXPECT_EQ(board.FeatureRequests(), handed + 11);
    board.WithModel([](device::sim::SimulatedBoard& m) {
        EXPECT_EQ(m.EncoderMode(1), 2);
        EXPECT_EQ(m.EncoderMode(2), 8);
        EXPECT_EQ(m.Register(0x40), 3);
    });
    // A bound for a slow emulated machine, not a timing claim: the kernel's own wait
    // for the unanswered write is 5 s, and it is not waited out.
    EXPECT_LT(took, 4s);
}

}  // namespace

// An interface of the board's vendor that opens but is no board: outside the product
// ranges, and no USB device for the model tag to be read from.
TEST(CliDoctor, AnUnrecognisedVendorInterfaceGetsAFinding) {
    using namespace std::chrono_literals;
    const std::string serial = "ZX-UNKNOWN-1";
    UhidBoard board{UhidIdentity{.serial = serial, .product = 0x2000}};
    ASSERT_TRUE(board.Create());
    ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf(serial).has_value(); }, 20s)) << "no hidraw node";
    const std::string node = *HidrawNodeOf(serial);
    const Outcome doctor = RunCli({"doctor"});
    EXPECT_EQ(doctor.code, 3);
    EXPECT_TRUE(Has(doctor.out, "problem: " + node + " (5e3a:2000) is of the board's vendor but not recognised as a board"))
        << doctor.out << doctor.err;
    EXPECT_TRUE(Has(doctor.out, "product ID 2000 lies outside the ranges")) << doctor.out;
    EXPECT_TRUE(Has(doctor.out, "  fix: ")) << doctor.out;
    const Outcome json = RunCli({"doctor", "--json"});
    EXPECT_TRUE(Has(json.out, "\"kind\": \"not-a-board\"")) << json.out;
    const Outcome show = RunCli({"show"});
    EXPECT_EQ(show.code, 3);
    EXPECT_TRUE(Has(show.err, node + " is not recognised as a board")) << show.err;
}

// A serial that would clear the screen and recolour the text, on the real kernel's path
// from the board's descriptor to hidraw: listed escaped, and picked by its own text.
TEST(CliBoardText, ASerialWithEscapeSequencesIsListedEscapedAndPickedBySerial) {
    using namespace std::chrono_literals;
    const std::string serial = "ZX-\x1b[2J\x1b[31mE1";
    UhidBoard board{UhidIdentity{.serial = serial}};
    ASSERT_TRUE(board.Create());
    ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf(serial).has_value(); }, 20s)) << "no hidraw node";
    const Outcome list = RunCli({"list"});
    EXPECT_EQ(list.code, 0) << list.err;
    EXPECT_TRUE(Has(list.out, "ZX-\\x1b[2J\\x1b[31mE1  5e3a:1140")) << list.out;
    EXPECT_FALSE(Has(list.out, "\x1b")) << list.out;
    const Outcome show = RunCli({"show", "--serial", serial});
    EXPECT_EQ(show.code, 0) << show.err;
    EXPECT_TRUE(Has(show.out, "Serial:       ZX-\\x1b[2J\\x1b[31mE1\n")) << show.out;
}

}  // namespace zaprix::vmtest
