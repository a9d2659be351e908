#pragma once
// A board on the VM's USB bus: a gadgetfs device on dummy_hcd, so the host sees it
// through usbcore and usbhid as it sees the real board, with a device descriptor, the
// strings (the model tag at index 42 among them) and feature reports as control
// transfers. Its side of the protocol is the simulated board's model, as for the uhid
// board. gadgetfs serves one device, so there is one such board in the VM at a time.

#include "device/sim/SimulatedBoard.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace zaprix::vmtest {

struct GadgetIdentity {
    std::string manufacturer = "ZAPRIX";
    std::string product = "ZAPRIX USB input interface";
    std::string serial;
    std::optional<std::string> modelTag = "ZAPRIX";  // string 42; none: the host's request stalls
    std::uint16_t vendor = 0x5E3A;
    std::uint16_t productId = 4416;
    std::uint16_t firmware = 0x0103;  // bcdDevice: major in the high byte, minor in the low
};

enum class InputReports {
    Streaming,  // one report every time the host polls, as the board does
    OnChange,   // a report only when a button changed
};

class GadgetBoard {
public:
    explicit GadgetBoard(GadgetIdentity identity, InputReports reports = InputReports::Streaming);
    ~GadgetBoard();
    GadgetBoard(const GadgetBoard&) = delete;
    GadgetBoard& operator=(const GadgetBoard&) = delete;

    // Plugged in: the descriptors go to gadgetfs and the host enumerates the device.
    // Pulled out: ep0 is closed, the gadget unbound; returns once the host has removed
    // the device and all below it. The model keeps its settings across both.
    [[nodiscard]] bool Plug();
    void Unplug();

    // Another identity for the next plugging (a board with other firmware, say).
    void SetIdentity(GadgetIdentity identity) { identity_ = std::move(identity); }

    void WithModel(const std::function<void(device::sim::SimulatedBoard&)>& f);

    // A board that stops answering: nothing on ep0 is served, so the host's requests
    // wait for their timeout. A board that refuses feature reads: it stalls the GET.
    // Returns once ep0 is no longer served, so the next request goes unanswered.
    void SetAnswering(bool answering);
    void SetRefusing(bool refusing) { refusing_ = refusing; }

    [[nodiscard]] const GadgetIdentity& Identity() const { return identity_; }
    [[nodiscard]] int InputReportsSent() const { return inputsSent_.load(); }
    [[nodiscard]] int Ep0Faults() const { return ep0Faults_.load(); }

private:
    void ServeEp0();
    void HandleSetup(const void* request);
    void ReplyIn(const void* data, std::size_t size, std::uint16_t wLength);
    void Stall();
    void Fault(const char* step);
    bool StartInput();
    void StopInput();
    void SendInput();

    GadgetIdentity identity_;
    InputReports reports_;
    int ep0_ = -1;
    int epIn_ = -1;
    std::mutex mutex_;  // the model
    std::condition_variable changed_;
    device::sim::SimulatedBoard model_;
    std::atomic<bool> answering_{true};
    std::atomic<bool> parked_{false};
    std::atomic<bool> refusing_{false};
    std::atomic<bool> stopEp0_{false};
    std::atomic<bool> stopInput_{false};
    std::atomic<int> inputsSent_{0};
    std::atomic<int> ep0Faults_{0};
    std::thread ep0Thread_;
    std::thread inputThread_;
};

}  // namespace zaprix::vmtest
