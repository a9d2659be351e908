// zaprix-config: the application on the operating system's HID platform.

#include "device/BoardLock.h"
#include "device/SystemPlatform.h"
#include "ui/CommandLine.h"
#include "ui/frmMain.h"

#include <QApplication>

// Reads the command line before the Qt application exists, then lends the platform and board locks
// to the main window and returns the event loop's result.
int main(int argc, char** argv) {
    zaprix::ui::ReadCommandLine(argc, argv,
                                QStringLiteral("Sets up a ZAPRIX board: its encoders, invert inputs, pulse width and "
                                             "rotary switches, and shows its 128 buttons live."));
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zaprix.Config"));  // its entry, under Wayland
    // Declared ahead of the window, which gets only a reference and a raw pointer: locals die in
    // reverse order, so both outlive it.
    const auto platform = zaprix::device::MakeSystemPlatform();
    const auto locks = zaprix::device::MakeSystemBoardLocks();
    zaprix::ui::frmMain window(*platform, locks.get());
    window.Form_Load();
    return QApplication::exec();
}
