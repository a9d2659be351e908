// zaprix-demo: the application on the simulated platform, with two boards and a
// mouse attached. Beside the main window, which is the application's own, the
// simulator window plays the boards' side: plug and unplug, firmware version,
// self-diagnostic verdict, answering or not, and the buttons, pressed with the mouse
// or in a moving pattern.

#include "demo/DemoMachine.h"
#include "demo/SimulatorWindow.h"
#include "device/sim/SimulatedPlatform.h"
#include "ui/CommandLine.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv) {
    zaprix::ui::ReadCommandLine(argc, argv,
                                QStringLiteral("The ZAPRIX configuration window on two simulated boards, with a "
                                             "window that plays the boards' side."));
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zaprix.Demo"));  // its entry, under Wayland

    zaprix::device::sim::SimulatedPlatform platform;
    platform.SetRecording(false);  // the demo runs for hours; nobody reads its log
    const auto boards = zaprix::demo::PlugDemoBoards(platform);

    zaprix::ui::frmMain window(platform);
    window.Form_Load();

    zaprix::demo::SimulatorWindow simulator(platform, boards);
    // Beside the main window where the screen has room, on the board the window opened.
    simulator.ShowBoard(QString::fromStdString(window.SelectedSerial()).toStdU16String());
    simulator.adjustSize();
    if (const QScreen* screen = window.screen()) {
        simulator.move(zaprix::demo::PlaceBeside(window.frameGeometry(), simulator.frameGeometry().size(),
                                                 screen->availableGeometry()));
    }
    simulator.show();
    return QApplication::exec();
}
