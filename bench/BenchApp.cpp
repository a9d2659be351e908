// The application's window as the whole-process benchmark runs it: on the simulated
// platform with one board streaming reports while its buttons move, or with no board;
// or on the system's own platform (no board plugged in: it rescans every tick).

#include "FirstPaint.h"
#include "Pattern.h"

#include "device/sim/SimulatedPlatform.h"
#include "ui/frmMain.h"
#ifdef ZAPRIX_HAS_SYSTEM_PLATFORM
#include "device/SystemPlatform.h"
#endif

#include <QApplication>
#include <QTimer>

#include <memory>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const zaprix::bench::Options options = zaprix::bench::ParseOptions(argc, argv);

    std::unique_ptr<zaprix::device::HidPlatform> platform;
    zaprix::device::sim::SimulatedPlatform* sim = nullptr;
    zaprix::device::sim::DeviceId board = zaprix::device::sim::NoDevice;
    if (options.system) {
#ifdef ZAPRIX_HAS_SYSTEM_PLATFORM
        platform = zaprix::device::MakeSystemPlatform();
#else
        std::fprintf(stderr, "no system platform in this build\n");
        return 2;
#endif
    } else {
        auto simulated = std::make_unique<zaprix::device::sim::SimulatedPlatform>();
        simulated->SetRecording(false);
        simulated->Plug(zaprix::device::sim::MakeMouse());
        if (options.board) board = simulated->Plug(zaprix::device::sim::MakeBoard(u"ZX-20417"));
        sim = simulated.get();
        platform = std::move(simulated);
    }

    zaprix::ui::frmMain window(*platform);
    zaprix::bench::FirstPaintWatch watch(&window, options.seconds);
    QTimer pattern;
    int step = 0;
    if (board != zaprix::device::sim::NoDevice) {
        QObject::connect(&pattern, &QTimer::timeout, [&] {
            ++step;
            for (int button = 1; button <= 128; ++button) {
                sim->Board(board).SetPressed(button, zaprix::bench::PatternPressed(button, step));
            }
        });
        pattern.start(zaprix::bench::PatternStepMs);
    }
    window.Form_Load();
    return QApplication::exec();
}
