#pragma once
// A board on the kernel's HID stack: a uhid device whose side of the protocol is the
// simulated board's model. Its service thread answers the kernel's get- and
// set-report requests from the model and sends the model's button states as input
// reports every few milliseconds, as the real board reports continuously.

#include "device/sim/SimulatedBoard.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace zaprix::vmtest {

struct UhidIdentity {
    std::string name = "ZAPRIX USB input interface";
    std::string serial;  // becomes the HID device's HID_UNIQ
    std::uint16_t vendor = 0x5E3A;
    std::uint16_t product = 4416;
    std::uint16_t version = 0x0110;
};

class UhidBoard {
public:
    explicit UhidBoard(UhidIdentity identity);
    ~UhidBoard();
    UhidBoard(const UhidBoard&) = delete;
    UhidBoard& operator=(const UhidBoard&) = delete;

    // The device appears to the kernel (UHID_CREATE2), or goes (UHID_DESTROY), as a
    // board plugged in or pulled out. The model keeps its settings across both.
    [[nodiscard]] bool Create();
    void Destroy();

    // Runs f on the model while the service thread keeps off it.
    void WithModel(const std::function<void(device::sim::SimulatedBoard&)>& f);

    // Holds the continuous input reports back (a board that went quiet), or resumes them.
    void SetReporting(bool reporting) { reporting_ = reporting; }

    // A board that stops answering: after `answers` more feature requests (get or
    // set), it leaves every request unanswered and the kernel waits out its timeout.
    // -1 answers all. A short answer comes from the model's answerLength.
    void SetAnswersLeft(int answers) { answersLeft_ = answers; }
    // Feature requests (get or set) the kernel handed the board, answered or not.
    [[nodiscard]] int FeatureRequests() const { return featureRequests_.load(); }
    // When the last Create wrote UHID_CREATE2, and when the first feature request after
    // it came; nothing until both happened.
    [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> CreatedAt() const;
    [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> FirstFeatureRequestAt() const;

    [[nodiscard]] const UhidIdentity& Identity() const { return identity_; }
    [[nodiscard]] int InputReportsSent() const { return inputsSent_.load(); }
    // The kernel tells the device when its first opener came and its last one left.
    [[nodiscard]] int Opens() const { return opens_.load(); }
    [[nodiscard]] int Closes() const { return closes_.load(); }

private:
    void Serve();
    void HandleEvent();
    bool Write(const void* event, std::size_t size);
    void SendButtons();

    UhidIdentity identity_;
    int fd_ = -1;
    std::mutex mutex_;  // the model, and the order of writes to the uhid fd
    device::sim::SimulatedBoard model_;
    std::atomic<bool> created_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> reporting_{true};
    std::atomic<int> inputsSent_{0};
    std::atomic<int> answersLeft_{-1};
    std::atomic<int> featureRequests_{0};
    // steady_clock ticks; 0: not yet.
    std::atomic<std::chrono::steady_clock::rep> createdAt_{0};
    std::atomic<std::chrono::steady_clock::rep> firstRequestAt_{0};
    std::atomic<int> opens_{0};
    std::atomic<int> closes_{0};
    std::thread thread_;
};

}  // namespace zaprix::vmtest
