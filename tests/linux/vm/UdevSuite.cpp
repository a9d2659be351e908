// The project's udev rule applied by udev itself: systemd-udevd from Debian's udev
// package, with the package's rules and ours installed where the package puts it,
// processes the USB board's arrival. Its hidraw node and its USB device node carry
// the uaccess tag, another vendor's do not; and with the access that tag grants (an
// ACL, set here as logind would for the seat's user) an unprivileged user's program
// finds the board, reads its model tag and writes a setting.

#include "GadgetBoard.h"
#include "Guest.h"
#include "RecordingView.h"
#include "app/DeviceLink.h"
#include "app/LinkController.h"
#include "app/LinkView.h"
#include "device/linux/HidrawPlatform.h"
#include "device/linux/HidrawSysfs.h"
#include "protocol/FeatureFrame.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace zaprix::vmtest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char Udevd[] = "/lib/systemd/systemd-udevd";
constexpr char Udevadm[] = "/bin/udevadm";
constexpr char Setfacl[] = "/bin/setfacl";
constexpr char UdevdLog[] = "/tmp/udevd.log";
constexpr uid_t Nobody = 65534;

struct CommandRun {
    int status = -1;
    std::string output;
};

// Runs argv and collects its standard output and error.
CommandRun Command(const std::vector<std::string>& argv) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    CommandRun run;
    std::array<char, 4096> chunk{};
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], chunk.data(), chunk.size())) > 0) run.output.append(chunk.data(), n);
    ::close(pipeFds[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

struct Nodes {
    std::string hidraw;  // /dev/hidrawN
    std::string usb;     // /dev/bus/usb/BBB/DDD
};

std::optional<Nodes> NodesOf(const std::string& serial) {
    const device::linux_hid::HidrawSysfs sysfs;
    for (const auto& node : sysfs.Nodes()) {
        const auto hid = sysfs.HidDevice(node);
        if (!hid || sysfs.Serial(*hid) != serial) continue;
        const auto usb = sysfs.UsbDevice(*hid);
        if (!usb) return std::nullopt;
        auto number = [&](const char* name) {
            std::ifstream in(*usb / name);
            unsigned value = 0;
            in >> value;
            return value;
        };
        char path[64];
        std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", number("busnum"), number("devnum"));
        return Nodes{"/dev/" + node, path};
    }
    return std::nullopt;
}

// What the unprivileged program managed, one bit for each step that failed.
enum Step : int { Dropped = 1, Listed = 2, Opened = 4, Tagged = 8, Written = 16 };

int RunAsNobody(const std::string& serial) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(Dropped);
        int failed = 0;
        device::linux_hid::HidrawPlatform platform;
        app::DeviceLink link;
        test::RecordingView view;
        app::LinkController controller(platform, link, view);
        controller.Start();
        if (view.serials != std::vector<std::string>{serial}) failed |= Listed;
        if (!link.Connected) ::_exit(failed | Opened);
        std::array<std::uint8_t, 201> tag{};
        if (platform.HidD_GetIndexedString(link.FeatureHandle, 42, tag.data(), 100) == 0 || tag[0] != 'Z' ||
            tag[10] != 'X') {
            failed |= Tagged;
        }
        const std::uint16_t length = link.Capabilities.FeatureReportByteLength;
        // Encoder 5 to "1:2".
        auto frame = protocol::SettingWrite(length, protocol::SetEncoderMode(5), 4);
        if (!frame || platform.HidD_SetFeature(link.FeatureHandle, frame->data(), length) == 0) failed |= Written;
        controller.Shutdown();
        ::_exit(failed);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

class UdevSuite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(Udevd)) << "no systemd-udevd in the initramfs";
        fs::create_directories("/run/udev");
        udevd = ::fork();
        if (udevd == 0) {
            // Its log (the rules' groups that this system lacks, mostly) is shown when
            // a check fails.
            const int log = ::open(UdevdLog, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(log, 1);
            ::dup2(log, 2);
            ::execl(Udevd, Udevd, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(udevd, 0);
        // Answered once its event loop runs: the board's uevents are not sent before
        // it listens.
        ASSERT_TRUE(WaitUntil([] { return Command({Udevadm, "control", "--ping"}).status == 0; }, 30s))
            << "systemd-udevd did not start";
    }
    void TearDown() override {
        if (HasFailure()) {
            std::ifstream in(UdevdLog);
            std::cout << "systemd-udevd's log:\n" << in.rdbuf() << "\n";
        }
        board.Unplug();
        (void)Command({Udevadm, "settle", "--timeout=60"});
        if (udevd > 0) {
            ::kill(udevd, SIGTERM);
            ::waitpid(udevd, nullptr, 0);
        }
    }

    // The node's tags as udev recorded them, and whether udev processed it at all.
    struct Seen {
        bool processed = false;
        bool uaccess = false;
        std::string dump;
    };
    static Seen Info(const std::string& node) {
        const CommandRun run = Command({Udevadm, "info", "--query=property", "--name=" + node});
        Seen seen;
        seen.dump = run.output;
        seen.processed = run.status == 0 && run.output.find("USEC_INITIALIZED=") != std::string::npos;
        for (const char* key : {"\nTAGS=", "\nCURRENT_TAGS="}) {
            const auto at = run.output.find(key);
            if (at == std::string::npos) continue;
            const auto end = run.output.find('\n', at + 1);
            if (run.output.substr(at, end - at).find(":uaccess:") != std::string::npos) seen.uaccess = true;
        }
        return seen;
    }

    pid_t udevd = -1;
    static constexpr char Serial[] = "ZX-UDEV-0014";
    GadgetBoard board{GadgetIdentity{.serial = Serial, .productId = 5001}};
};

TEST_F(UdevSuite, TheRuleTagsTheBoardsNodesAndTheGrantedUserReachesTheBoard) {
    // The same board under another vendor's ID first: udev processes it, and the rule
    // leaves its nodes alone.
    struct Case {
        std::uint16_t vendor;
        bool tagged;
    };
    std::optional<Nodes> nodes;
    for (const Case c : {Case{0x1209, false}, Case{0x5E3A, true}}) {
        SCOPED_TRACE("vendor " + std::to_string(c.vendor));
        board.Unplug();
        ASSERT_TRUE(WaitUntil([&] { return !NodesOf(Serial).has_value(); }, 60s));
        GadgetIdentity identity = board.Identity();
        identity.vendor = c.vendor;
        board.SetIdentity(identity);
        ASSERT_TRUE(board.Plug());
        ASSERT_TRUE(WaitUntil([&] { return (nodes = NodesOf(Serial)).has_value(); }, 60s));
        ASSERT_EQ(Command({Udevadm, "settle", "--timeout=60"}).status, 0);
        // udev keeps a record only of a node it had something to say about: an
        // untagged hidraw node has none, the settled queue shows it was processed.
        for (const std::string& node : {nodes->hidraw, nodes->usb}) {
            const Seen seen = Info(node);
            if (c.tagged || node == nodes->usb) {
                EXPECT_TRUE(seen.processed) << node << ":\n" << seen.dump;
            }
            EXPECT_EQ(seen.uaccess, c.tagged) << node << ":\n" << seen.dump;
        }
    }

    // Without the grant the user's program finds nothing it may open.
    EXPECT_EQ(RunAsNobody(Serial) & (Listed | Opened), Listed | Opened);
    // The grant logind gives the seat's user for a uaccess node: an ACL entry.
    for (const std::string& node : {nodes->hidraw, nodes->usb}) {
        const CommandRun run = Command({Setfacl, "-m", "u:" + std::to_string(Nobody) + ":rw", node});
        ASSERT_EQ(run.status, 0) << node << ": " << run.output;
    }
    board.WithModel([](device::sim::SimulatedBoard& m) { m.SetEncoderMode(5, 0); });
    // Bits: 1 could not drop root, 2 not listed, 4 not opened, 8 no model tag, 16 no write.
    EXPECT_EQ(RunAsNobody(Serial), 0);
    board.WithModel([](device::sim::SimulatedBoard& m) { EXPECT_EQ(m.EncoderMode(5), 4); });
}

}  // namespace
}  // namespace zaprix::vmtest
