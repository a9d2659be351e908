#pragma once
// What the guest's suites share: bounded waits, and finding the hidraw node the
// kernel made for a uhid device.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zaprix::vmtest {

// Calls step and then tests done until done holds or the time is up. A bound, not a
// timing claim: the VM runs on software emulation and can be slow.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound,
               const std::function<void()>& step = {});

// A program's output, line by line.
[[nodiscard]] std::vector<std::string> Lines(const std::string& text);

// /dev/hidrawN of the HID device whose HID_UNIQ is serial, once the node exists.
[[nodiscard]] std::optional<std::string> HidrawNodeOf(const std::string& serial);

}  // namespace zaprix::vmtest
