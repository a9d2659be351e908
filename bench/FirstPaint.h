#pragma once
// What both benchmark programs share: the moment of the first painted frame, the CPU
// time spent after it, and a clean close after the run's length.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace zaprix::bench {

inline double CpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Times the process gave up the processor to wait, over all its threads: each wake-up
// of an event loop ends with one, so the count is the wake-ups.
inline long VoluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

struct Options {
    bool board = false;      // a board streams with buttons moving (else none)
    bool system = false;     // the system's own platform (application only)
    bool toldNothing = false;  // ... without its word of arrivals: the designed polling
    double seconds = 0;      // how long to run after the first frame; 0: close at once
};

inline Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--board") options.board = true;
        else if (arg == "--no-board") options.board = false;
        else if (arg == "--system") options.system = true;
        else if (arg == "--told-nothing") options.toldNothing = true;
        else if (arg == "--seconds" && i + 1 < argc) options.seconds = std::atof(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--board|--no-board] [--system [--told-nothing]] [--seconds S]\n", argv[0]);
            std::exit(2);
        }
    }
    return options;
}

// After the window's first paint, runs for the given seconds and closes the window;
// at the close, prints the CPU time spent since that paint and the widgets alive.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* window, double seconds) : window_(window), seconds_(seconds) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            // The frame is done once this event is handled; count from the next turn.
            QTimer::singleShot(0, this, [this] {
                cpuAtPaint_ = CpuMilliseconds();
                switchesAtPaint_ = VoluntarySwitches();
                QTimer::singleShot(static_cast<int>(seconds_ * 1000), this, [this] {
                    const double cpu = CpuMilliseconds() - cpuAtPaint_;
                    // The run's own closing timer woke the loop once.
                    const long wakeups = VoluntarySwitches() - switchesAtPaint_ - 1;
                    const auto widgets = QApplication::allWidgets().size();
                    std::printf("cpu_after_paint_ms=%.1f wakeups_after_paint=%ld widgets=%lld\n", cpu, wakeups,
                                static_cast<long long>(widgets));
                    if (std::getenv("ZAPRIX_BENCH_WIDGETS") != nullptr) PrintWidgetKinds();
                    std::fflush(stdout);
                    window_->close();
                });
            });
        }
        return false;
    }

private:
    // How many widgets of each class are alive, to compare the two programs' trees.
    static void PrintWidgetKinds() {
        std::map<std::string, int> kinds;
        for (const QWidget* widget : QApplication::allWidgets()) ++kinds[widget->metaObject()->className()];
        for (const auto& [kind, count] : kinds) std::printf("  %4d %s\n", count, kind.c_str());
    }

    QWidget* window_;
    double seconds_;
    bool painted_ = false;
    double cpuAtPaint_ = 0;
    long switchesAtPaint_ = 0;
};

}  // namespace zaprix::bench
