// The application's window as the whole-process benchmark runs it: on the simulated
// platform with one board streaming reports while its buttons move, or with no board;
// or on the system's own platform with no board plugged in: waiting for the system's
// word of arrivals, or, told nothing, rescanning every tick as designed.

#include "FirstPaint.h"
#include "Pattern.h"

#include "device/sim/SimulatedPlatform.h"
#include "ui/frmMain.h"
#ifdef ZAPRIX_HAS_SYSTEM_PLATFORM
#include "device/SystemPlatform.h"
#ifdef __linux__
#include "device/linux/HidrawPlatform.h"
#endif
#endif

#include <QApplication>
#include <QEvent>
#include <QWindow>
#include <QTimer>

#include <array>
#include <memory>
#include <string>

namespace {

// Paints now what the tick asked to repaint, into the window's backing store, as the
// next frame would.
void FlushPaint(QWidget& window) {
    QCoreApplication::sendPostedEvents();
    QEvent frame(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &frame);
}

// Ticks run by hand for a profiler (valgrind --tool=callgrind --toggle-collect=*Profiled*Ticks*),
// each with the repaint it asks for: all 128 buttons changed ("changed"), nothing
// changed ("still"), or no board ("idle", below).
void __attribute__((noinline)) ProfiledTicks(zaprix::ui::frmMain& window, zaprix::device::sim::SimulatedBoard& board,
                                             bool changed, int ticks) {
    for (int t = 0; t < ticks; ++t) {
        if (changed) {
            std::array<std::uint8_t, 16> bytes{};
            bytes.fill(t % 2 == 0 ? 0xFF : 0x00);
            board.SetButtonBytes(bytes);
        }
        window.Poller().PollInputReport();
        FlushPaint(window);
    }
}

// The window is painted only once the platform has shown it.
void WaitUntilShown(QWidget& window) {
    for (int i = 0; i < 1000 && !(window.windowHandle() != nullptr && window.windowHandle()->isExposed()); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::processEvents();
}

// Ticks with no board, on the system's platform where there is one: each rescans.
int __attribute__((noinline)) ProfiledIdleTicks(zaprix::ui::frmMain& window, int ticks) {
    for (int t = 0; t < ticks; ++t) {
        window.Poller().PollInputReport();
        FlushPaint(window);
    }
    return ticks;
}

int ProfileIdle(int ticks) {
#ifdef ZAPRIX_HAS_SYSTEM_PLATFORM
    const auto platform = zaprix::device::MakeSystemPlatform();
#else
    const auto platform = std::make_unique<zaprix::device::sim::SimulatedPlatform>();
#endif
    zaprix::ui::frmMain window(*platform);
    window.Form_Load();
    window.Timer()->stop();
    WaitUntilShown(window);
    ProfiledIdleTicks(window, 2);
    return ProfiledIdleTicks(window, ticks) == ticks ? 0 : 1;
}

int Profile(const char* what, int ticks) {
    if (std::string(what) == "idle") return ProfileIdle(ticks);
    zaprix::device::sim::SimulatedPlatform platform;
    platform.SetRecording(false);
    const auto board = platform.Plug(zaprix::device::sim::MakeBoard(u"ZX-20417"));
    zaprix::ui::frmMain window(platform);
    window.Form_Load();
    window.Timer()->stop();
    WaitUntilShown(window);
    for (int t = 0; t < 2; ++t) {  // the first report paints everything; then all is still
        window.Poller().PollInputReport();
        FlushPaint(window);
    }
    if (std::string(what) == "grab") {  // a picture of the window, the pattern's step `ticks` pressed
        for (int button = 1; button <= 128; ++button) {
            platform.Board(board).SetPressed(button, zaprix::bench::PatternPressed(button, ticks));
        }
        window.Poller().PollInputReport();
        FlushPaint(window);
        return window.grab().save(QString::fromLocal8Bit(std::getenv("ZAPRIX_GRAB"))) ? 0 : 1;
    }
    ProfiledTicks(window, platform.Board(board), std::string(what) == "changed", ticks);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--profile") return Profile(argv[2], std::atoi(argv[3]));
    const zaprix::bench::Options options = zaprix::bench::ParseOptions(argc, argv);

    std::unique_ptr<zaprix::device::HidPlatform> platform;
    zaprix::device::sim::SimulatedPlatform* sim = nullptr;
    zaprix::device::sim::DeviceId board = zaprix::device::sim::NoDevice;
    if (options.system) {
#ifdef ZAPRIX_HAS_SYSTEM_PLATFORM
#ifdef __linux__
        if (options.toldNothing) platform = std::make_unique<zaprix::device::linux_hid::HidrawPlatform>();
#endif
        if (!platform) platform = zaprix::device::MakeSystemPlatform();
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
