#include "UdevDaemon.h"

#include "Guest.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace zaprix::vmtest {

namespace {

using namespace std::chrono_literals;

constexpr char Udevd[] = "/lib/systemd/systemd-udevd";
constexpr char Udevadm[] = "/bin/udevadm";

// The exit status of argv run with its output sent away; -1 when it did not end normally.
int Status(std::initializer_list<const char*> argv) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(*argv.begin(), const_cast<char* const*>(std::data(argv)));
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

UdevDaemon::UdevDaemon(std::string log) : log_(std::move(log)) {
    std::filesystem::create_directories("/run/udev");
    pid_ = ::fork();
    if (pid_ == 0) {
        const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execl(Udevd, Udevd, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid_ < 0) return;
    answering_ = WaitUntil([] { return Status({Udevadm, "control", "--ping", nullptr}) == 0; }, 30s);
}

UdevDaemon::~UdevDaemon() {
    if (pid_ <= 0) return;
    (void)Status({Udevadm, "settle", "--timeout=60", nullptr});
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    // Where its control socket stayed behind, later programs would take udevd for
    // running and wait for its word.
    std::error_code ec;
    const bool stale = std::filesystem::remove("/run/udev/control", ec);
    if (stale) std::fprintf(stderr, "udevd left its control socket behind\n");
}

}  // namespace zaprix::vmtest
