#include "demo/DemoMachine.h"

namespace zaprix::demo {

namespace {

using device::sim::DeviceId;
using device::sim::SimulatedBoard;

// Settings other than the factory's, so the panel shows that they came from the board.
void StoreDemoSettings(SimulatedBoard& board, int variant) {
    board.SetEncoderMode(1, 0x04);  // "1:2"
    board.SetEncoderMode(2, 0x02);  // "1:1"
    board.SetEncoderMode(5 + variant, 0x08);  // "1:4"
    board.SetEncoderMode(12, 0x02);
    board.SetRegister(0x40, static_cast<std::uint8_t>(3 + variant));  // 24 or 32 ms
    board.SetInverted(3, true);
    board.SetInverted(10, true);
    board.SetInverted(32, variant == 0);
    board.SetRegister(0x4D, 1);  // rotary switches produce button pulses
    board.SetRegister(0x4E, static_cast<std::uint8_t>(7 + variant));  // starting position "8"
}

}  // namespace

std::vector<DeviceId> PlugDemoBoards(device::sim::SimulatedPlatform& platform) {
    platform.Plug(device::sim::MakeMouse());
    auto first = device::sim::MakeBoard(u"ZX-20417");
    first.versionNumber = 0x0110;
    const DeviceId firstId = platform.Plug(first);
    auto second = device::sim::MakeBoard(u"ZX-20981");
    second.versionNumber = 0x0101;  // older firmware: no starting position, no self-diagnostic
    second.productId = 4432;
    const DeviceId secondId = platform.Plug(second);
    StoreDemoSettings(platform.Board(firstId), 0);
    StoreDemoSettings(platform.Board(secondId), 1);
    return {firstId, secondId};
}

DemoMachine::DemoMachine() {
    platform.SetRecording(false);  // a watch may run for hours; nobody reads the log
    PlugDemoBoards(platform);
    audit.udevRule = "/usr/lib/udev/rules.d/70-zaprix.rules";
}

}  // namespace zaprix::demo
