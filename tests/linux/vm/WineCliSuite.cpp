// zaprix.exe on Windows' code path (hid.dll and setupapi, through Wine's bridge to the
// kernel's hidraw nodes) and zaprix on the Linux backend, step by step on the same
// board, the uhid one and the USB one: list, show, backup, set, restore, selftest,
// watch, and a board that stops answering. Whatever the Windows build makes of the
// board must be what the Linux build makes of it, except where Wine's bridge tells
// the program something Windows would not (the table below): a difference between
// the two backends fails the test.

#include "GadgetBoard.h"
#include "Guest.h"
#include "CliRun.h"
#include "UhidBoard.h"
#include "Wine.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace zaprix::vmtest {
namespace {

using namespace std::chrono_literals;
using device::sim::SimulatedBoard;

// A Wine program starts in seconds in the emulated guest; a board that stops
// answering costs the kernel's 5 s per request on top.
constexpr auto ProgramBound = 180s;

// A line of the Linux build's output and the line the Windows build prints instead
// under Wine, where Wine's bridge tells it otherwise than Windows would.
struct BridgeDifference {
    std::string linux;
    std::string wine;
};

// The Linux build's output as the Windows build should print it under Wine.
std::string AsUnderWine(const std::string& text, const std::vector<BridgeDifference>& differences) {
    std::string out;
    for (const auto& line : Lines(text)) {
        std::string shown = line;
        for (const auto& d : differences) {
            if (line == d.linux) shown = d.wine;
        }
        out += shown + "\n";
    }
    return out;
}

// One of the two boards, as the steps need it.
struct Board {
    std::string serial;
    std::function<void(const std::function<void(SimulatedBoard&)>&)> withModel;
    std::function<void(bool)> setAnswering;
};

std::array<std::uint8_t, 256> Registers(const Board& board) {
    std::array<std::uint8_t, 256> registers{};
    board.withModel([&](SimulatedBoard& m) {
        for (int r = 0; r < 256; ++r) registers[static_cast<std::size_t>(r)] = m.Register(static_cast<std::uint8_t>(r));
    });
    return registers;
}

void SetRegisters(const Board& board, const std::array<std::uint8_t, 256>& registers) {
    board.withModel([&](SimulatedBoard& m) {
        for (int r = 0; r < 256; ++r) m.SetRegister(static_cast<std::uint8_t>(r), registers[static_cast<std::size_t>(r)]);
    });
}

void StoredSettings(SimulatedBoard& m) {
    m.SetEncoderMode(1, 2);
    m.SetEncoderMode(9, 8);
    m.SetRegister(0x40, 10);  // 80 ms
    m.SetInverted(3, true);
    m.SetRegister(0x4D, 1);
}

nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

class WineCliSuite : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(wine::TheSession().failure, "") << "Wine in the guest"; }

    static wine::Run Windows(const std::vector<std::string>& args) {
        return Session().Exec(wine::Windows("src/zaprix.exe", args), ProgramBound);
    }
    static wine::Session& Session() { return wine::TheSession().session; }

    // Each command on both builds, from the same stored settings: the same exit code,
    // output and error, and the same registers afterwards.
    static void ExpectSameOutcome(const Board& board, const std::vector<std::string>& args,
                                  const std::vector<BridgeDifference>& differences) {
        SCOPED_TRACE("zaprix " + args.front());
        const auto start = Registers(board);
        const Outcome onLinux = RunCli(args);
        const auto afterLinux = Registers(board);
        SetRegisters(board, start);
        const wine::Run onWine = Windows(args);
        EXPECT_EQ(onWine.code, onLinux.code) << "Linux:\n" << onLinux.out << onLinux.err << "Wine:\n"
                                             << onWine.out << onWine.err;
        EXPECT_EQ(onWine.out, AsUnderWine(onLinux.out, differences));
        // A failed exchange ends with each system's own words for it (the kernel's
        // errno, Windows' message), which differ by nature.
        const auto withoutSystemWords = [](const std::string& text) {
            // Each "(…);" with no parenthesis inside becomes "(the system's words);".
            std::string out;
            std::size_t from = 0;
            for (std::size_t close = text.find(");"); close != std::string::npos; close = text.find(");", close + 2)) {
                const std::size_t open = text.rfind('(', close);
                if (open == std::string::npos || open < from || text.find(')', open) != close) continue;
                out.append(text, from, open - from).append("(the system's words);");
                from = close + 2;
            }
            return out.append(text, from, std::string::npos);
        };
        EXPECT_EQ(withoutSystemWords(onWine.err), withoutSystemWords(AsUnderWine(onLinux.err, differences)));
        EXPECT_EQ(Registers(board), afterLinux);
    }

    static void EveryCommand(const Board& board, const std::vector<BridgeDifference>& differences);
    static void WatchFollows(const Board& board);

};

void WineCliSuite::EveryCommand(const Board& board, const std::vector<BridgeDifference>& differences) {
    board.withModel(StoredSettings);
    // The board's line of the list, but for the device path, which is each system's own.
    {
        const Outcome onLinux = RunCli({"list"});
        const wine::Run onWine = Windows({"list"});
        ASSERT_EQ(onLinux.code, 0) << onLinux.err;
        ASSERT_EQ(onWine.code, 0) << onWine.err;
        // Its columns one space apart: each build pads them to its own paths.
        const auto withoutPath = [&](const std::string& text) {
            for (const auto& line : Lines(text)) {
                if (line.rfind(board.serial + " ", 0) != 0) continue;
                std::istringstream fields(line.substr(0, line.rfind(' ')));
                std::string columns;
                for (std::string field; fields >> field;) columns += (columns.empty() ? "" : " ") + field;
                return columns;
            }
            return std::string("(no line for " + board.serial + ")");
        };
        EXPECT_EQ(withoutPath(onWine.out) + "\n", AsUnderWine(withoutPath(onLinux.out), differences)) << onWine.out;
        EXPECT_TRUE(Has(onWine.out, "\\\\?\\hid#")) << "no Windows device path: " << onWine.out;
    }

    ExpectSameOutcome(board, {"show", "--serial", board.serial}, differences);
    ExpectSameOutcome(board, {"set", "--serial", board.serial, "B1B2=1:4", "invert.B3=off", "invert.B30=on",
                              "pulse-width=16ms"},
                      differences);
    ExpectSameOutcome(board, {"selftest", "--serial", board.serial}, differences);

    // Backup on Windows, a change, and the backup restored: the registers exactly as
    // before, and the file as the Linux build writes it.
    const auto before = Registers(board);
    // The Windows program is given its file as a Windows user would, in its working
    // folder (the chroot's /tmp): a path starting with a slash is an option there.
    const std::string linuxFile = "/tmp/zaprix-linux-backup.json";
    const std::string wineFile = "zaprix-wine-backup.json";
    const std::string wineFileHere = wine::Here("/tmp/" + wineFile);
    std::filesystem::remove(linuxFile);
    std::filesystem::remove(wineFileHere);
    const Outcome linuxBackup = RunCli({"backup", "--serial", board.serial, linuxFile});
    ASSERT_EQ(linuxBackup.code, 0) << linuxBackup.err;
    const wine::Run backup = Windows({"backup", "--serial", board.serial, wineFile});
    ASSERT_EQ(backup.code, 0) << backup.err;
    const nlohmann::json fromLinux = ReadJson(linuxFile);
    const nlohmann::json fromWine = ReadJson(wineFileHere);
    ASSERT_TRUE(fromWine.is_object()) << "no backup written under Wine";
    EXPECT_EQ(fromWine["settings"], fromLinux["settings"]);
    EXPECT_EQ(fromWine["not-sent"], fromLinux["not-sent"]);
    EXPECT_EQ(fromWine["board"]["serial"], board.serial);
    board.withModel([](SimulatedBoard& m) {
        m.SetEncoderMode(1, 0);
        m.SetEncoderMode(16, 4);
        m.SetInverted(31, true);
        m.SetRegister(0x40, 4);
    });
    const wine::Run restore = Windows({"restore", "--serial", board.serial, wineFile});
    EXPECT_EQ(restore.code, 0) << restore.out << restore.err;
    EXPECT_EQ(Registers(board), before) << restore.out;

    // A board that stops answering: the same error from both; answering again, it is
    // read again.
    board.setAnswering(false);
    ExpectSameOutcome(board, {"show", "--serial", board.serial}, differences);
    board.setAnswering(true);
    ExpectSameOutcome(board, {"show", "--serial", board.serial}, differences);
}

void WineCliSuite::WatchFollows(const Board& board) {
    // watch follows the buttons pressed and released on both.
    std::atomic<int> pauses{0};
    std::atomic<bool> done{false};
    WatchScript script;
    script.interrupted = [&] { return done.load(); };
    script.pause = [&](std::chrono::milliseconds pause) {
        const int n = ++pauses;
        if (n == 20) board.withModel([](SimulatedBoard& m) { m.SetPressed(3, true), m.SetPressed(70, true); });
        if (n == 60) board.withModel([](SimulatedBoard& m) { m.SetPressed(3, false), m.SetPressed(70, false); });
        if (n == 100) done = true;
        std::this_thread::sleep_for(pause);
    };
    const Outcome onLinux = RunCli({"watch", "--serial", board.serial}, &script);
    wine::Child watch = Session().Spawn(wine::Windows("src/zaprix.exe", {"watch", "--serial", board.serial}));
    const auto lastLine = [&] {
        const auto lines = Lines(watch.Out());
        return lines.empty() ? std::string() : lines.back();
    };
    ASSERT_TRUE(WaitUntil([&] { return !lastLine().empty() || !watch.Running(); }, ProgramBound))
        << watch.Err();
    const std::string idle = lastLine();
    board.withModel([](SimulatedBoard& m) { m.SetPressed(3, true), m.SetPressed(70, true); });
    EXPECT_TRUE(WaitUntil([&] { return lastLine() != idle || !watch.Running(); }, 60s)) << watch.Out();
    const std::string pressed = lastLine();
    board.withModel([](SimulatedBoard& m) { m.SetPressed(3, false), m.SetPressed(70, false); });
    EXPECT_TRUE(WaitUntil([&] { return lastLine() == idle || !watch.Running(); }, 60s)) << watch.Out();
    const int code = watch.Stop(SIGINT, 60s);
    std::cout << "watch under Wine ended with " << code << "\n" << watch.Out() << watch.Err();
    std::vector<std::string> linuxLines;
    for (const auto& line : Lines(onLinux.out)) {
        if (linuxLines.empty() || linuxLines.back() != line) linuxLines.push_back(line);
    }
    EXPECT_EQ(linuxLines, (std::vector<std::string>{idle, pressed, idle})) << onLinux.out << onLinux.err;
}

// What Wine's bridge tells of a board, where Windows would tell what the board's USB
// device says: the manufacturer string is always "hidraw"; the product string is the
// kernel's name of the HID device (for a USB board, manufacturer and product joined);
// a board with no USB device above it (uhid) has version number 0, where the Linux
// backend finds no version it could trust.
const std::vector<BridgeDifference> UhidUnderWine = {
    {"Manufacturer: (not sent)", "Manufacturer: hidraw"},
    {"Product:      (not sent)", "Product:      ZAPRIX USB input interface"},
    {"Firmware:     unknown", "Firmware:     0.0"},
    {"ZX-WINE-0001 5e3a:1140 unknown", "ZX-WINE-0001 5e3a:1140 0.0"},
    {"  rotary-start=Auto   (the window keeps it disabled: rotary-start needs firmware 1.2 or later; the board did "
     "not tell its version)",
     "  rotary-start=Auto   (the window keeps it disabled: rotary-start needs firmware 1.2 or later; this board has "
     "0.0)"},
    {"zaprix: the self-diagnostic needs firmware 1.3 or later; the board did not tell its version",
     "zaprix: the self-diagnostic needs firmware 1.3 or later; this board has 0.0"},
};
const std::vector<BridgeDifference> UsbUnderWine = {
    {"Manufacturer: ZAPRIX", "Manufacturer: hidraw"},
    {"Product:      ZAPRIX USB input interface", "Product:      ZAPRIX ZAPRIX USB input interface"},
};

TEST_F(WineCliSuite, EveryCommandOnTheUhidBoardAsOnLinux) {
    UhidBoard uhid(UhidIdentity{.serial = "ZX-WINE-0001"});
    ASSERT_TRUE(uhid.Create());
    ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf("ZX-WINE-0001").has_value(); }, 20s)) << "no hidraw node";
    Session().Settle();
    const Board board{"ZX-WINE-0001", [&](const auto& f) { uhid.WithModel(f); },
                      [&](bool answering) { uhid.SetAnswersLeft(answering ? -1 : 0); }};
    EveryCommand(board, UhidUnderWine);
    WatchFollows(board);
}

TEST_F(WineCliSuite, EveryCommandOnTheUsbBoardAsOnLinux) {
    GadgetBoard usb(GadgetIdentity{.serial = "ZX-WINE-0002"});
    ASSERT_TRUE(usb.Plug());
    ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf("ZX-WINE-0002").has_value(); }, 60s)) << "no hidraw node";
    Session().Settle();
    const Board board{"ZX-WINE-0002", [&](const auto& f) { usb.WithModel(f); },
                      [&](bool answering) { usb.SetAnswering(answering); }};
    EveryCommand(board, UsbUnderWine);
    // This board reports at every poll, so the system's queue of input reports is
    // always full: watch follows it only by taking the newest report each time.
    WatchFollows(board);
    EXPECT_EQ(usb.Ep0Faults(), 0);
}

}  // namespace
}  // namespace zaprix::vmtest
