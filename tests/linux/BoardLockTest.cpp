// The board's lock between processes: a second program waits while the first holds
// the lock, and the count of writes is shared through the lock file.

#include "device/BoardLock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zaprix::device {
namespace {

class BoardLock : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zaprix-lock-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        runtime_ = pattern;
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(runtime_); }
    std::filesystem::path runtime_;
};

TEST_F(BoardLock, ASecondProgramWaitsForTheFirstAndSeesItsWrites) {
    const auto first = MakeSystemBoardLocks();
    auto held = first->Take("/dev/hidraw3");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->Changes(), 0u);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other program: it can only take the lock once the first lets it go.
        ::close(pipeFds[0]);
        const auto second = MakeSystemBoardLocks();
        auto mine = second->Take("/dev/hidraw3");
        const char seen = mine != nullptr ? static_cast<char>('0' + mine->Changes()) : 'x';
        if (mine != nullptr) mine->CountChange();
        (void)!::write(pipeFds[1], &seen, 1);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // While the first holds the lock, a change it counts is made before the other
    // program can look: if the lock did not exclude it, the other would read 0.
    ::usleep(200 * 1000);
    held->CountChange();
    held.reset();
    char seen = 0;
    ASSERT_EQ(::read(pipeFds[0], &seen, 1), 1);
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(seen, '1');

    auto after = first->Take("/dev/hidraw3");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->Changes(), 2u);
    // Another board has a lock and a count of its own.
    after.reset();
    EXPECT_EQ(first->Take("/dev/hidraw4")->Changes(), 0u);
}

TEST_F(BoardLock, AFolderOthersMayWriteIsNotUsed) {
    const auto folder = runtime_ / "zaprix";
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ::unsetenv("TMPDIR");
    // The runtime folder is refused; the fallback in /tmp is the user's own.
    auto held = MakeSystemBoardLocks()->Take("/dev/hidraw3");
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    if (held != nullptr) {
        struct stat info {};
        const auto own = "/tmp/zaprix-" + std::to_string(::geteuid());
        ASSERT_EQ(::lstat(own.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(info.st_uid, ::geteuid());
    }
}

}  // namespace
}  // namespace zaprix::device
