// zaprix-screenshots: draws the README's pictures of the window, on the demo's
// simulated boards, into the folder given: the window connected to a board with
// buttons held, the window with no board, and the demo's simulator window. Run it
// through scripts/screenshots.sh, which gives it an X server of its own (Xvfb), so the
// pictures are drawn as on a desktop, with the system's fonts.

#include "demo/DemoMachine.h"
#include "demo/SimulatorWindow.h"
#include "device/sim/SimulatedPlatform.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <QThread>

#include <cstdio>

namespace {

using zaprix::device::sim::SimulatedPlatform;

// Lets the windows be shown and laid out, with the clocks still: the pictures must
// not depend on when a timer fires.
void Settle(zaprix::ui::frmMain& window) {
    window.Timer()->stop();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

bool Save(QWidget& widget, const QDir& folder, const char* name) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (!widget.grab().save(path, "PNG")) {
        std::fprintf(stderr, "zaprix-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zaprix-screenshots FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists()) {
        std::fprintf(stderr, "zaprix-screenshots: no folder %s\n", argv[1]);
        return 2;
    }
    bool ok = true;

    {
        // Connected: the newer board picked, a few buttons held, the grid painted.
        SimulatedPlatform platform;
        const auto boards = zaprix::demo::PlugDemoBoards(platform);
        zaprix::demo::SimulatorWindow simulator(platform, boards);
        simulator.findChild<QCheckBox*>(QStringLiteral("Pattern"))->setChecked(false);
        zaprix::ui::frmMain window(platform);
        window.Form_Load();
        auto* serials = window.findChild<QComboBox*>(QStringLiteral("SerNo"));
        const int newer = serials->findText(QStringLiteral("ZX-20417"));
        serials->setCurrentIndex(newer);
        emit serials->activated(newer);
        for (const int button : {1, 2, 3, 9, 17, 18, 40, 64, 100, 128}) platform.Board(boards[0]).SetPressed(button, true);
        window.Poller().PollInputReport();
        Settle(window);
        ok = Save(window, folder, "window-connected.png") && ok;

        simulator.show();
        simulator.findChild<QTabWidget*>(QStringLiteral("Boards"))->setCurrentIndex(0);
        Settle(window);
        ok = Save(simulator, folder, "demo-simulator.png") && ok;
        window.Form_Unload();
    }
    {
        // No board: only the mouse, which the window passes over.
        SimulatedPlatform platform;
        platform.Plug(zaprix::device::sim::MakeMouse());
        zaprix::ui::frmMain window(platform);
        window.Form_Load();
        Settle(window);
        ok = Save(window, folder, "window-no-board.png") && ok;
        window.Form_Unload();
    }
    return ok ? 0 : 1;
}
