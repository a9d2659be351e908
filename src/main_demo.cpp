// zaprix-demo: the application on the simulated platform, with two boards and a
// mouse attached. A small second window plugs and unplugs the simulated boards, and
// the boards press their buttons in a moving pattern so the grid is seen live.

#include "device/sim/SimulatedPlatform.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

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

// A wave running along the grid, and every eighth button held while the wave passes.
void PressPattern(SimulatedBoard& board, int step) {
    for (int button = 1; button <= 128; ++button) {
        const int distance = (button - 1 - step % 128 + 128) % 128;
        board.SetPressed(button, distance < 6 || (button % 8 == 0 && (step / 16) % 2 == 0));
    }
}

class DemoBoards : public QWidget {
public:
    DemoBoards(SimulatedPlatform& platform, const std::vector<DeviceId>& boards) : platform_(platform) {
        setWindowTitle(QStringLiteral("Simulated boards"));
        // Closing the main window ends the program, this one or not.
        setAttribute(Qt::WA_QuitOnClose, false);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Plug and unplug the simulated boards:")));
        for (const DeviceId id : boards) {
            const auto serial = *platform.Interface(id).serialNumber;
            auto* plugged = new QCheckBox(QStringLiteral("Board %1 plugged in").arg(QString::fromStdU16String(serial)));
            plugged->setChecked(true);
            connect(plugged, &QCheckBox::toggled, this, [this, id](bool on) {
                if (on) platform_.Replug(id);
                else platform_.Unplug(id);
            });
            layout->addWidget(plugged);
        }
        connect(&wave_, &QTimer::timeout, this, [this, boards] {
            ++step_;
            for (const DeviceId id : boards) PressPattern(platform_.Board(id), step_);
        });
        wave_.start(80);
    }

private:
    SimulatedPlatform& platform_;
    QTimer wave_;
    int step_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);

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

    DemoBoards boards(platform, {firstId, secondId});
    boards.move(window.frameGeometry().topRight() + QPoint(16, 0));
    boards.show();
    return QApplication::exec();
}
