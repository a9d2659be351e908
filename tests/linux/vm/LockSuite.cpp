// Two programs of ours on one board, on the VM's kernel: each a process of its own with
// the system's board lock, talking to a uhid board through hidraw. Loads made at the
// same time are each whole; an invert write after the other program's change keeps it.

#include "Guest.h"
#include "UhidBoard.h"
#include "app/BoardSession.h"
#include "app/LinkController.h"
#include "app/Settings.h"
#include "device/BoardLock.h"
#include "device/Enumeration.h"
#include "device/linux/HidrawPlatform.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace zaprix::vmtest {
namespace {

using namespace std::chrono_literals;

class LockSuite : public ::testing::Test {
protected:
    void SetUp() override {
        board.WithModel([](device::sim::SimulatedBoard& m) {
            m.SetEncoderMode(16, 8);
            m.SetRegister(0x40, 10);
            m.SetInverted(1, true);
            m.SetInverted(32, true);
            m.SetRegister(0x4E, 7);
        });
        ASSERT_TRUE(board.Create());
        ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf(serial).has_value(); }, 20s)) << "no hidraw node";
    }

    // A program of ours: its own platform, link and session, the system's lock.
    struct Program {
        device::linux_hid::HidrawPlatform platform;
        std::unique_ptr<device::BoardLocks> locks = device::MakeSystemBoardLocks();
        device::HidLink link;
        app::BoardSession session{platform, link, locks.get()};
        explicit Program(const std::string& serial) { (void)device::ConnectBoard(platform, link, serial); }
        ~Program() {
            app::CloseBoardHandles(platform, link);
            (void)platform.CloseHandle(link.ReadEvent);
        }
    };

    // Forks a process that runs `body` and exits with its result.
    static pid_t Spawn(const std::function<int()>& body) {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(body());
        return child;
    }
    static int ExitCode(pid_t child) {
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    const std::string serial = "ZX-LOCK-0001";
    UhidBoard board{UhidIdentity{.serial = serial}};
};

TEST_F(LockSuite, LoadsMadeAtTheSameTimeAreEachWhole) {
    // Each process loads again and again; a load that met the other's conversation
    // would lack pages or read the other's.
    const auto loads = [this] {
        Program program(serial);
        if (!program.link.Connected) return 10;
        for (int round = 0; round < 15; ++round) {
            const app::BoardState state = program.session.Load();
            if (!state.outcome.Complete()) return 11;
            for (const app::Setting& setting : app::AllSettings()) {
                if (!app::StoredByte(setting, state.settings)) return 12;
            }
            if (state.settings.Byte(0x3E) != 8 || state.settings.Byte(0x40) != 10 || state.settings.Byte(0x4E) != 7) {
                return 13;
            }
        }
        return 0;
    };
    const pid_t first = Spawn(loads);
    const pid_t second = Spawn(loads);
    EXPECT_EQ(ExitCode(first), 0);
    EXPECT_EQ(ExitCode(second), 0);
}

TEST_F(LockSuite, AnInvertWriteKeepsWhatTheOtherProgramWroteSince) {
    Program window(serial);
    ASSERT_TRUE(window.link.Connected);
    ASSERT_TRUE(window.session.Load().outcome.Complete());
    // The command line, meanwhile: zaprix set invert.B3=on.
    const pid_t command = Spawn([this] {
        Program other(serial);
        if (!other.link.Connected || !other.session.Load().outcome.Complete()) return 10;
        return other.session.WriteInvert(2, true).Written() ? 0 : 11;
    });
    ASSERT_EQ(ExitCode(command), 0);
    // The window's Invert B8, from its load made before.
    const app::WriteOutcome click = window.session.WriteInvert(7, true);
    EXPECT_TRUE(click.Written());
    EXPECT_TRUE(click.reloaded);
    board.WithModel([](device::sim::SimulatedBoard& m) {
        EXPECT_TRUE(m.Inverted(1));
        EXPECT_TRUE(m.Inverted(3));
        EXPECT_TRUE(m.Inverted(8));
        EXPECT_TRUE(m.Inverted(32));
    });
}

}  // namespace
}  // namespace zaprix::vmtest
