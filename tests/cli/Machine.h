/*
 * Drives the command line in-process against a simulated platform, so a test can stage boards and
 * faults and then check the exit code, the text and the calls made. The environment handed to each
 * run holds hooks that lead back into the fixture: each pause is counted and passed to the test's
 * callback, which changes boards or sets the interrupt and output flags while the command is still
 * running. A separate helper gives a test an empty folder named after it and removes it at the
 * end.
 */
#pragma once
// The command line on a simulated machine: boards plugged as the case needs, the
// doctor's view of the same machine, and each run's exit code and output.

#include "CliOutcome.h"
#include "cli/Cli.h"
#include "device/sim/SimulatedAudit.h"
#include "device/sim/SimulatedPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace zaprix::test {

using device::sim::Op;

using Outcome = CliOutcome;

class Machine {
public:
    // The hooks capture this, so a Machine has to stay where it was built; a copy's hooks would
    // still act on the first object.
    Machine() {
        environment.audit = &audit;
        // Returns without sleeping, so time in a test is a count of pauses. The count rises before
        // the callback, which therefore sees 1 at the first pause.
        environment.pause = [this](std::chrono::milliseconds) {
            ++pauses;
            if (onPause) onPause(pauses);
        };
        environment.interrupted = [this] { return interrupted; };
        environment.outputGone = [this] { return outputGone; };
    }

    device::sim::DeviceId Plug(const std::u16string& serial, std::uint16_t version = 0x0110) {
        auto board = device::sim::MakeBoard(serial);
        board.versionNumber = version;
        return platform.Plug(board);
    }
    device::sim::SimulatedBoard& Board(device::sim::DeviceId id) { return platform.Board(id); }

    Outcome Run(const std::vector<std::string>& args) { return RunCommandLine(args, environment); }

    // Setting writes that reached the wire (00 EE command value ...).
    [[nodiscard]] std::vector<std::vector<std::uint8_t>> SettingWrites() const {
        std::vector<std::vector<std::uint8_t>> writes;
        for (const auto& call : platform.CallsOf(Op::HidD_SetFeature)) {
            if (call.data.size() >= 2 && call.data[1] == 0xEE) writes.push_back(call.data);
        }
        return writes;
    }

    // Declared first because audit and environment are built from it.
    device::sim::SimulatedPlatform platform;
    device::sim::SimulatedAudit audit{platform};
    cli::Environment environment{platform};
    std::function<void(int)> onPause;
    int pauses = 0;
    bool interrupted = false;
    bool outputGone = false;
};

// A folder of the test's own, removed afterwards.
class Scratch {
public:
    Scratch() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "zaprix-cli-" + std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name) {
            if (c == '/') c = '-';
        }
        path_ = std::filesystem::temp_directory_path() / name;
        // Clears what an earlier run of the same test may have left behind.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~Scratch() {
        std::error_code ec;
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    [[nodiscard]] std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    [[nodiscard]] std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    std::filesystem::path path_;
};

std::string ReadText(const std::filesystem::path& file);
void WriteText(const std::filesystem::path& file, const std::string& text);

}  // namespace zaprix::test
