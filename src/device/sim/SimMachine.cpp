/*
 * Keeps the simulated devices in a vector whose index is the device's id. Plugging appends and
 * unplugging only clears a flag, so ids and paths stay valid and a path lookup also finds a device
 * that is unplugged. The change count moves only when a device is added or its plugged state
 * really flips, so a caller can compare it before and after a call.
 */
#include "device/sim/SimMachine.h"

namespace zaprix::device::sim {

SimInterface MakeBoard(std::u16string serial) {
    SimInterface board;
    board.vendorId = 0x5E3A;
    board.productId = 4416;
    board.versionNumber = 0x0110;
    board.indexedString42 = u"ZAPRIX";
    board.serialNumber = std::move(serial);
    board.manufacturer = u"ZAPRIX";
    board.product = u"ZAPRIX USB input interface";
    // The report ID plus the 16 button bytes that SimulatedBoard::ReadInput lays out after it.
    board.inputReportByteLength = 17;
    board.featureReportByteLength = 65;
    board.board = std::make_shared<SimulatedBoard>();
    return board;
}

SimInterface MakeMouse() {
    SimInterface mouse;
    mouse.vendorId = 0x7A7A;
    mouse.productId = 0x0001;
    mouse.versionNumber = 0x7200;
    mouse.serialNumber = std::nullopt;
    mouse.manufacturer = u"Optical";
    mouse.product = u"USB Optical Mouse";
    mouse.inputReportByteLength = 5;
    return mouse;
}

DeviceId SimMachine::Plug(SimInterface device) {
    const auto id = static_cast<DeviceId>(devices_.size());
    // The id inside the path keeps two devices of one kind apart. Appending may move the whole
    // vector, so a reference taken from At must not be kept across a Plug.
    devices_.push_back(Device{std::move(device), "\\\\?\\hid#vid_sim&pid_sim#" + std::to_string(id) +
                                                     "#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                              true});
    byPath_.emplace(devices_.back().path, id);
    ++changes_;
    return id;
}

void SimMachine::Unplug(DeviceId device) {
    auto& entry = At(device);
    if (entry.plugged) ++changes_;
    entry.plugged = false;
}

void SimMachine::Replug(DeviceId device) {
    auto& entry = At(device);
    if (!entry.plugged) ++changes_;
    entry.plugged = true;
}

DeviceId SimMachine::Find(const std::string& path) const {
    const auto found = byPath_.find(path);
    return found == byPath_.end() ? NoDevice : found->second;
}

std::vector<DeviceId> SimMachine::Present() const {
    std::vector<DeviceId> present;
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        if (devices_[i].plugged) present.push_back(static_cast<DeviceId>(i));
    }
    return present;
}

}  // namespace zaprix::device::sim
