// zaprix-demo: the application on the simulated platform, with two boards and a
// mouse attached. Beside the main window, which is the application's own, the
// simulator window plays the boards' side: plug and unplug, firmware version,
// self-diagnostic verdict, answering or not, and the buttons, pressed with the mouse
// or in a moving pattern.

#include "demo/SimulatorWindow.h"
#include "device/sim/SimulatedPlatform.h"
#include "ui/frmMain.h"

#include <QApplication>

namespace {

using zaprix::device::sim::DeviceId;
using zaprix::device::sim::SimulatedBoard;
using zaprix::device::sim::SimulatedPlatform;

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

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zaprix.Demo"));  // its entry, under Wayland

    SimulatedPlatform platform;
    platform.SetRecording(false);  // the demo runs for hours; nobody reads its log
    platform.Plug(zaprix::device::sim::MakeMouse());
    auto first = zaprix::device::sim::MakeBoard(u"ZX-20417");
    first.versionNumber = 0x0110;
    const DeviceId firstId = platform.Plug(first);
    auto second = zaprix::device::sim::MakeBoard(u"ZX-20981");
    second.versionNumber = 0x0101;  // older firmware: no starting position, no self-diagnostic
    second.productId = 4432;
    const DeviceId secondId = platform.Plug(second);
    StoreDemoSettings(platform.Board(firstId), 0);
    StoreDemoSettings(platform.Board(secondId), 1);

    zaprix::ui::frmMain window(platform);
    window.Form_Load();

    zaprix::demo::SimulatorWindow simulator(platform, {firstId, secondId});
    simulator.move(window.frameGeometry().topRight() + QPoint(16, 0));
    simulator.show();
    return QApplication::exec();
}
