#pragma once
// systemd-udevd running for the life of the object, as on a desktop: programs that
// listen to udev hear of a node only once udevd has run its rules on it.

#include <string>
#include <sys/types.h>

namespace zaprix::vmtest {

class UdevDaemon {
public:
    // Starts udevd with its output in `log` and waits until its event loop answers.
    explicit UdevDaemon(std::string log);
    ~UdevDaemon();
    UdevDaemon(const UdevDaemon&) = delete;
    UdevDaemon& operator=(const UdevDaemon&) = delete;

    [[nodiscard]] bool Running() const { return answering_; }
    [[nodiscard]] const std::string& Log() const { return log_; }

private:
    std::string log_;
    pid_t pid_ = -1;
    bool answering_ = false;
};

}  // namespace zaprix::vmtest
