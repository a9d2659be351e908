// The hot paths, each alone: a poll tick, with nothing changed and with all 128
// buttons changed (painting included, offscreen); building a setting frame; decoding
// a page read back; an enumeration pass over 1 to 1,000 simulated interfaces.
// Figures only: run by scripts/bench.sh and printed, never checked.

#include "device/Enumeration.h"
#include "device/sim/SimulatedPlatform.h"
#include "protocol/FeatureFrame.h"
#include "protocol/ReadBack.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using zaprix::device::sim::DeviceId;
using zaprix::device::sim::SimulatedPlatform;

// The window connected to a streaming board, shown and painted once; the timer stays
// off and each tick is run by hand.
struct ConnectedWindow {
    SimulatedPlatform platform;
    DeviceId board;
    std::unique_ptr<zaprix::ui::frmMain> window;

    ConnectedWindow() {
        platform.SetRecording(false);
        board = platform.Plug(zaprix::device::sim::MakeBoard(u"ZX-1"));
        window = std::make_unique<zaprix::ui::frmMain>(platform);
        window->Form_Load();
        window->Timer()->stop();
        // The window is painted only once the platform has shown it.
        for (int i = 0; i < 1000 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QCoreApplication::processEvents();
        Tick();
        Tick();
    }
    // One tick and the repaint it asked for, into the backing store, as the next frame would.
    void Tick() {
        window->Poller().PollInputReport();
        QCoreApplication::sendPostedEvents();
        QEvent frame(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window.get(), &frame);
    }
};

void BM_TickNothingChanged(benchmark::State& state) {
    ConnectedWindow w;
    for (auto _ : state) w.Tick();
    state.counters["painted"] = static_cast<double>(w.window->Poller().PaintedIndicators());
}
BENCHMARK(BM_TickNothingChanged);

void BM_TickAll128Changed(benchmark::State& state) {
    ConnectedWindow w;
    bool pressed = false;
    for (auto _ : state) {
        pressed = !pressed;
        std::array<std::uint8_t, 16> bytes{};
        bytes.fill(pressed ? 0xFF : 0x00);
        w.platform.Board(w.board).SetButtonBytes(bytes);
        w.Tick();
    }
}
BENCHMARK(BM_TickAll128Changed);

void BM_SettingFrame(benchmark::State& state) {
    std::uint8_t value = 0;
    for (auto _ : state) {
        auto frame = zaprix::protocol::SettingWrite(65, zaprix::protocol::SetPulseWidth, value++);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_SettingFrame);

void BM_DecodeGeneralPage(benchmark::State& state) {
    // A page as the board answers it: the request, then its first read.
    const auto desc = zaprix::device::sim::MakeBoard(u"ZX-1");
    const std::uint16_t length = desc.featureReportByteLength;
    auto request = zaprix::protocol::ReadSettingsRequestFrame(length);
    desc.board->SetFeature(*request);
    std::vector<std::uint8_t> page(length, 0);
    desc.board->GetFeature(page);
    if (zaprix::protocol::KindOf(page) != zaprix::protocol::PageKind::General) {
        state.SkipWithError("the board's first page is not its general page");
        return;
    }
    for (auto _ : state) {
        auto values = zaprix::protocol::DecodeGeneralPage(page);
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(BM_DecodeGeneralPage);

// One interface in four a board, the rest mice: a crowded machine.
void BM_ScanPass(benchmark::State& state) {
    SimulatedPlatform platform;
    platform.SetRecording(false);
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        if (i % 4 == 0) {
            const std::string serial = std::to_string(i);
            platform.Plug(zaprix::device::sim::MakeBoard(std::u16string(serial.begin(), serial.end())));
        } else {
            platform.Plug(zaprix::device::sim::MakeMouse());
        }
    }
    int boards = 0;
    for (auto _ : state) {
        zaprix::device::HidLink link;
        zaprix::device::EnumerationPass(platform, link, [&](const zaprix::device::InterfaceFinding&) {
            ++boards;
            return zaprix::device::BoardAction::Close;
        });
    }
    state.counters["per_interface"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(boards);
}
BENCHMARK(BM_ScanPass)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
