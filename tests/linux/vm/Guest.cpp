/*
 * One look at sysfs and a loop that repeats such looks: HidrawNodeOf never waits, so suites pass
 * it to WaitUntil as the condition.
 */
#include "Guest.h"

#include "device/linux/HidrawSysfs.h"

#include <filesystem>
#include <sstream>
#include <thread>

namespace zaprix::vmtest {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound,
               const std::function<void()>& step) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (true) {
        if (step) step();
        if (done()) return true;
        // Checked after done, so even a zero bound tests the condition once, and a slow step's
        // last result still counts.
        if (std::chrono::steady_clock::now() >= end) return false;
        if (!step) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<std::string> HidrawNodeOf(const std::string& serial) {
    const device::linux_hid::HidrawSysfs sysfs;
    for (const auto& node : sysfs.Nodes()) {
        const auto hid = sysfs.HidDevice(node);
        if (!hid || sysfs.Serial(*hid) != serial) continue;
        const std::string path = "/dev/" + node;
        // The sysfs entry can exist before its /dev file; until both do, the caller gets nullopt
        // and can ask again.
        if (std::filesystem::exists(path)) return path;
    }
    return std::nullopt;
}

}  // namespace zaprix::vmtest
