#include "Wine.h"

#include "Guest.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

namespace zaprix::vmtest::wine {

namespace {

using namespace std::chrono_literals;

// Where init put the chroot, and what the host script named.
std::string FromInit(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}
std::string Root() { return FromInit("ZAPRIX_WINE_ROOT"); }

// Debian keeps the 64-bit loader and server off PATH.
constexpr char Loader[] = "/usr/lib/wine/wine64";
constexpr char Server[] = "/usr/lib/wine/wineserver64";
constexpr char Udevd[] = "/lib/systemd/systemd-udevd";
constexpr char Udevadm[] = "/bin/udevadm";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Windows programs end their lines with CR LF.
    std::string s = text.str();
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        if (c != '\r') out.push_back(c);
    }
    return out;
}

// The program's output files, in the chroot's /tmp: a name as the chroot sees it.
std::string NextOutput(const char* kind) {
    static std::atomic<int> next{0};
    return "/tmp/zaprix-vm-" + std::to_string(next++) + "." + kind;
}

// Where a process may run. Wine's server and its services (the device host, which
// sends the boards their requests) keep to the guest program's CPU, beside the USB
// board's ep0 reader (see GuestMain.cpp); the programs themselves, which only ask the
// device host, and the X and udev tools may use every CPU.
enum class Cpus { Guest, All };

pid_t Launch(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             const std::string& outFile, const std::string& errFile, Cpus cpus = Cpus::All) {
    const std::string root = Root();
    const std::string prefix = "WINEPREFIX=" + FromInit("ZAPRIX_WINE_PREFIX");
    const pid_t child = ::fork();
    if (child != 0) return child;
    const int out = ::open((root + outFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((root + errFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int none = ::open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || none < 0 || ::chroot(root.c_str()) != 0 || ::chdir("/tmp") != 0) ::_exit(126);
    if (cpus == Cpus::All) {
        cpu_set_t all;
        CPU_ZERO(&all);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &all);
        (void)::sched_setaffinity(0, sizeof all, &all);
    }
    ::dup2(none, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Its own process group: Wine's helpers go with it when it is stopped.
    ::setpgid(0, 0);
    ::clearenv();
    for (const char* setting :
         {"PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin", "HOME=/tmp", "LANG=C.UTF-8", "WINEDEBUG=-all",
          // No Mono or Gecko offered for download: the programs need neither.
          "WINEDLLOVERRIDES=mscoree,mshtml=",
          // udevd declines to run in a chroot unless told it may.
          "SYSTEMD_IGNORE_CHROOT=1", "SYSTEMD_OFFLINE=0"}) {
        ::putenv(const_cast<char*>(setting));
    }
    ::putenv(const_cast<char*>(prefix.c_str()));
    for (const auto& setting : environment) ::putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

// The exit code, or -1 when the child did not end within the bound (it is then
// killed with its group).
int WaitFor(pid_t pid, std::chrono::milliseconds bound) {
    int status = 0;
    const bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, bound);
    if (!ended) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

}  // namespace

bool Configured() { return !Root().empty() && !FromInit("ZAPRIX_WINDOWS_BUILD").empty(); }

std::string Here(const std::string& inChroot) { return Root() + inChroot; }

std::string InBuild(const std::string& relative) { return FromInit("ZAPRIX_WINDOWS_BUILD") + "/" + relative; }

std::vector<std::string> Windows(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {Loader, InBuild(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

Shared& TheSession() {
    // Stopped when the guest program ends, after the last suite.
    static const std::unique_ptr<Shared> shared = [] {
        auto s = std::make_unique<Shared>();
        s->failure = s->session.Start();
        return s;
    }();
    return *shared;
}

Child::Child(pid_t pid, std::string outFile, std::string errFile)
    : pid_(pid), outFile_(std::move(outFile)), errFile_(std::move(errFile)) {}

Child::~Child() {
    if (pid_ > 0) (void)Stop(SIGKILL, 10s);
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), code_(other.code_), outFile_(std::move(other.outFile_)),
      errFile_(std::move(other.errFile_)) {}

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        if (pid_ > 0) (void)Stop(SIGKILL, 10s);
        pid_ = std::exchange(other.pid_, -1);
        code_ = other.code_;
        outFile_ = std::move(other.outFile_);
        errFile_ = std::move(other.errFile_);
    }
    return *this;
}

std::string Child::Out() const { return ReadFile(Root() + outFile_); }
std::string Child::Err() const { return ReadFile(Root() + errFile_); }

bool Child::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    return false;
}

int Child::Stop(int signal, std::chrono::milliseconds bound) {
    if (!Running()) return code_;
    ::kill(pid_, signal);
    code_ = WaitFor(pid_, bound);
    ::kill(-pid_, SIGKILL);
    pid_ = -1;
    return code_;
}

std::string Session::Start() {
    if (!Configured()) return "the Windows build was not given to the VM";
    // udevd first, so that the devices are in its database before Wine's HID bus
    // lists them, and its events reach the bus afterwards.
    const std::string udevdLog = NextOutput("udevd");
    udevd_ = Launch({Udevd}, {}, udevdLog, udevdLog);
    const bool udevUp = WaitUntil(
        [&] {
            const std::string out = NextOutput("out");
            const pid_t ping = Launch({Udevadm, "control", "--ping"}, {}, out, out);
            return WaitFor(ping, 10s) == 0;
        },
        60s);
    if (!udevUp) return "systemd-udevd did not start in the chroot: " + ReadFile(Root() + udevdLog);
    (void)Exec({Udevadm, "trigger", "--action=add"}, 60s);
    Settle();

    // A server that stays between programs, and the prefix's services (the device
    // host with the HID bus among them) started once.
    const Run server = ExecOn({Server, "-p"}, 60s, {}, /*services=*/true);
    if (server.code != 0) return "wineserver did not start: " + server.err;
    started_ = true;
    const Run boot = ExecOn({Loader, "wineboot"}, 300s, {}, /*services=*/true);
    if (boot.code != 0) return "wineboot failed (" + std::to_string(boot.code) + "): " + boot.err;
    return {};
}

void Session::Stop() {
    if (started_) (void)ExecOn({Server, "-k"}, 60s, {}, /*services=*/true);
    started_ = false;
    if (udevd_ > 0) {
        ::kill(udevd_, SIGTERM);
        (void)WaitFor(udevd_, 30s);
    }
    udevd_ = -1;
}

Run Session::Exec(const std::vector<std::string>& argv, std::chrono::seconds bound,
                  const std::vector<std::string>& environment) {
    return ExecOn(argv, bound, environment, /*services=*/false);
}

Run Session::ExecOn(const std::vector<std::string>& argv, std::chrono::seconds bound,
                    const std::vector<std::string>& environment, bool services) {
    const std::string out = NextOutput("out");
    const std::string err = NextOutput("err");
    Run run;
    run.code = WaitFor(Launch(argv, environment, out, err, services ? Cpus::Guest : Cpus::All), bound);
    run.out = ReadFile(Root() + out);
    run.err = ReadFile(Root() + err);
    return run;
}

Child Session::Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    const std::string out = NextOutput("out");
    const std::string err = NextOutput("err");
    return Child(Launch(argv, environment, out, err), out, err);
}

void Session::Settle() { (void)Exec({Udevadm, "settle", "--timeout=60"}, 90s); }

}  // namespace zaprix::vmtest::wine
