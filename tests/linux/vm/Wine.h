#pragma once
// The Windows programs in the guest, under the host's own Wine: init lays a writable
// tmpfs over the host's root (shared read-only) and the host script made a Wine
// prefix in it with Wine's HID bus on hidraw. Each program runs in a chroot into that
// tree, its output in files, while the boards run here, outside it. udevd runs in the
// chroot too: Wine's HID bus learns of boards plugged in and pulled out from udev.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zaprix::vmtest::wine {

// Whether the host script gave the Windows build (init then exports where it is).
[[nodiscard]] bool Configured();
// A path of the chroot ("/tmp/x"), as this program, outside it, reaches it.
[[nodiscard]] std::string Here(const std::string& inChroot);
// A file of the Windows build ("src/zaprix.exe"), as the chroot sees it.
[[nodiscard]] std::string InBuild(const std::string& relative);
// The loader's command line for a program of the Windows build, with its arguments.
[[nodiscard]] std::vector<std::string> Windows(const std::string& program, const std::vector<std::string>& args = {});

struct Run {
    int code = -1;  // the program's exit code; -1 when it did not end within its bound
    std::string out;
    std::string err;
};

// A program left running (watch, the window): its output so far, and its end.
class Child {
public:
    Child() = default;
    Child(pid_t pid, std::string outFile, std::string errFile);
    ~Child();
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    [[nodiscard]] std::string Out() const;
    [[nodiscard]] std::string Err() const;
    [[nodiscard]] bool Running();
    // Sends the signal and waits for the end; the exit code, or -1 after the bound
    // (then it is killed).
    int Stop(int signal, std::chrono::milliseconds bound);

private:
    pid_t pid_ = -1;
    int code_ = -1;
    std::string outFile_;
    std::string errFile_;
};

// udevd and a Wine server that stays, with the prefix's services started: every
// program after that finds Wine's HID bus running. One at a time.
class Session {
public:
    Session() = default;
    ~Session() { Stop(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Empty when all is running; otherwise what failed.
    [[nodiscard]] std::string Start();
    void Stop();

    [[nodiscard]] Run Exec(const std::vector<std::string>& argv, std::chrono::seconds bound,
                           const std::vector<std::string>& environment = {});
    [[nodiscard]] Child Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
    // udevadm settle in the chroot: udev has handled every event so far.
    void Settle();

private:
    // services: Wine's server and the prefix's services, which keep to the guest's CPU.
    Run ExecOn(const std::vector<std::string>& argv, std::chrono::seconds bound,
               const std::vector<std::string>& environment, bool services);

    pid_t udevd_ = -1;
    bool started_ = false;
};

// The run's one session, started on the first call; failure says what did not start.
struct Shared {
    Session session;
    std::string failure;
};
Shared& TheSession();

}  // namespace zaprix::vmtest::wine
