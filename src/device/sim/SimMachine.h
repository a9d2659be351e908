#pragma once
// The machine the simulated platform stands for: its HID interfaces, in plug order,
// each with its path and whether it is plugged in, and the count of arrivals and
// removals the system would tell of.

#include "device/sim/CallLog.h"
#include "device/sim/SimulatedBoard.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zaprix::device::sim {

// How the system shows one of an interface's nodes to the user. An open of a node the
// user may not open fails with the system's permission error.
struct SimNode {
    std::string owner = "root";
    std::string group = "root";
    std::uint32_t mode = 0660;
    bool userMayOpen = true;
};

// A HID interface as the system shows it. A string that is absent makes its query
// fail; a present one is raw UTF-16 code units, copied as they are (no terminator is
// added when the string fills the caller's buffer).
struct SimInterface {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t versionNumber = 0;
    std::optional<std::u16string> indexedString42;
    std::optional<std::u16string> serialNumber;
    std::optional<std::u16string> manufacturer;
    std::optional<std::u16string> product;
    std::uint16_t inputReportByteLength = 0;
    std::uint16_t featureReportByteLength = 0;
    // The board's side of the protocol; none for devices that are not boards.
    std::shared_ptr<SimulatedBoard> board;
    // The HID node, and the USB device node that the model-tag query goes through
    // where the system has one: a tag query the user may not make fails as denied.
    SimNode node;
    std::optional<SimNode> usbNode;
};

// A board as it ships: tagged, in range A, firmware 1.10, the lengths of its reports.
[[nodiscard]] SimInterface MakeBoard(std::u16string serial);
// Some other HID device: a mouse of another vendor.
[[nodiscard]] SimInterface MakeMouse();

class SimMachine {
public:
    struct Device {
        SimInterface desc;
        std::string path;
        bool plugged = true;
    };

    DeviceId Plug(SimInterface device);
    void Unplug(DeviceId device);
    void Replug(DeviceId device);
    [[nodiscard]] Device& At(DeviceId device) { return devices_.at(static_cast<std::size_t>(device)); }
    [[nodiscard]] const Device& At(DeviceId device) const { return devices_.at(static_cast<std::size_t>(device)); }
    [[nodiscard]] bool Exists(DeviceId device) const {
        return device >= 0 && static_cast<std::size_t>(device) < devices_.size();
    }
    [[nodiscard]] std::size_t DeviceCount() const { return devices_.size(); }
    // The interface at `path`, plugged or not; NoDevice for a path none ever had.
    [[nodiscard]] DeviceId Find(const std::string& path) const;
    // The interfaces plugged in now, in plug order.
    [[nodiscard]] std::vector<DeviceId> Present() const;
    [[nodiscard]] std::uint64_t Changes() const { return changes_; }

private:
    std::vector<Device> devices_;
    std::unordered_map<std::string, DeviceId> byPath_;  // an open finds its device at once
    std::uint64_t changes_ = 0;
};

}  // namespace zaprix::device::sim
