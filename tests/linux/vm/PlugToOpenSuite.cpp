// The real window on the real backend, listening to udevd: with no board it does not
// tick, and a board plugged in is opened at udevd's word alone (the slow arrival
// check held off); on a backend told nothing, the designed polling opens it. The run
// prints how long a plug took from the board's UHID_CREATE2 to the first feature
// request the window sent it (the settings read-back), each way, and from the word's
// arrival to that request: scripts/bench.sh reads the figures.

#include "Guest.h"
#include "UdevDaemon.h"
#include "UhidBoard.h"
#include "device/SystemPlatform.h"
#include "device/linux/HidrawPlatform.h"
#include "ui/frmMain.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace zaprix::vmtest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The moment the socket's readiness reaches the notifier, before any slot of its runs.
class FirstWord : public QObject {
public:
    std::optional<Clock::time_point> at;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::SockAct && !at) at = Clock::now();
        return QObject::eventFilter(watched, event);
    }
};

struct Figures {
    std::vector<double> plugToOpen, wordToOpen;
};

// Plugs and pulls boards one after the other under the window; where the platform
// tells of arrivals, nothing ticks between them and only the word opens each board.
void PlugAndPull(device::HidPlatform& platform, Figures& figures) {
    const bool told = platform.DeviceNotifications();
    ui::frmMain window(platform);
    window.Form_Load();
    ASSERT_FALSE(window.Link().Connected);
    FirstWord word;
    if (told) {
        auto* notifier = window.findChild<QSocketNotifier*>();
        ASSERT_NE(notifier, nullptr) << "the window does not watch the monitor's socket";
        notifier->installEventFilter(&word);
    }
    const auto runUntil = [](const std::function<bool()>& done) {
        return WaitUntil(done, 30s, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
    };
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE("plug " + std::to_string(round));
        // The word of the last round's removal, if still to come, is taken first.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(window.Timer()->isActive(), !told) << "the timer should poll only where no word comes";
        EXPECT_EQ(window.ArrivalCheck()->isActive(), told);
        window.ArrivalCheck()->stop();  // only the word, or the designed polling, may open the board

        UhidBoard board{UhidIdentity{.serial = "ZX-PLUG-" + std::to_string(round)}};
        word.at.reset();
        ASSERT_TRUE(board.Create());
        ASSERT_TRUE(runUntil([&] { return window.Link().Connected && window.Link().SettingsLoaded; }))
            << "the board was not opened";
        EXPECT_TRUE(window.Timer()->isActive());
        const auto created = board.CreatedAt();
        const auto asked = board.FirstFeatureRequestAt();
        ASSERT_TRUE(created && asked);
        figures.plugToOpen.push_back(Milliseconds(*asked - *created));
        if (told) {
            ASSERT_TRUE(word.at);
            figures.wordToOpen.push_back(Milliseconds(*asked - *word.at));
        }

        // Pulled out: the tick's read fails; where word comes, that tick, listing no
        // board, stops the ticks.
        board.Destroy();
        ASSERT_TRUE(runUntil([&] { return !window.Link().Connected && window.Timer()->isActive() == !told; }))
            << "the link outlived the board, or the ticks went on without one";
    }
    window.Form_Unload();
}

TEST(PlugToOpen, NoTickWithoutABoardAndABoardPluggedInIsOpenedAtTheWord) {
    UdevDaemon udevd("/tmp/udevd-plug.log");
    ASSERT_TRUE(udevd.Running()) << "systemd-udevd did not start";
    Figures told, polled;
    {
        SCOPED_TRACE("udevd's word");
        const auto platform = device::MakeSystemPlatform();
        ASSERT_TRUE(platform->DeviceNotifications()) << "no udev monitor";
        PlugAndPull(*platform, told);
    }
    {
        SCOPED_TRACE("no word: the designed polling");
        device::linux_hid::HidrawPlatform platform;
        ASSERT_FALSE(platform.DeviceNotifications());
        PlugAndPull(platform, polled);
    }
    if (!told.plugToOpen.empty() && !polled.plugToOpen.empty()) {
        std::printf("ZAPRIX-VM-FIGURE: plug_to_open_ms=%.1f word_to_open_ms=%.1f polled_plug_to_open_ms=%.1f "
                    "plugs=%zu\n",
                    Median(told.plugToOpen), Median(told.wordToOpen), Median(polled.plugToOpen),
                    told.plugToOpen.size());
        std::fflush(stdout);
    }
    if (HasFailure()) {
        std::ifstream in(udevd.Log());
        std::cout << "systemd-udevd's log:\n" << in.rdbuf() << "\n";
    }
}

}  // namespace
}  // namespace zaprix::vmtest
