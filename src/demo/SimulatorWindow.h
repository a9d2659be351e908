#pragma once
// The demo's second window: the simulated boards' side of the cable. For each board it
// holds the plug, the firmware version the board reports, the verdict its
// self-diagnostic will give, whether it answers requests, and its 128 buttons to press
// with the mouse; over all of them, the moving pattern of pressed buttons.
//
// It is the one writer of the simulated boards' state and of the platform's failure
// rules while the demo runs; the main window only reads the boards, as it would read
// real ones.

#include "device/sim/SimulatedPlatform.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRect>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <array>
#include <vector>

namespace zaprix::demo {

// Where the simulator window of `size` (its frame) opens: beside the main window's
// frame, right of it where the available area has room, else left of it, else over
// it at the area's edge; always wholly inside the area where it fits at all.
[[nodiscard]] QPoint PlaceBeside(const QRect& mainFrame, const QSize& size, const QRect& available);

// The moving pattern: a wave running along the 128 buttons, and every eighth button
// held while the wave passes. True when `button` (1..128) is down at `step`.
[[nodiscard]] bool PatternPressed(int button, int step);

class SimulatorWindow : public QWidget {
public:
    // How long a board's reset after a firmware change lasts: several of the main
    // window's poll ticks, so a window reading the board sees it.
    static constexpr int RestartMilliseconds = 400;
    static constexpr int PatternMilliseconds = 80;

    SimulatorWindow(device::sim::SimulatedPlatform& platform, std::vector<device::sim::DeviceId> boards,
                    QWidget* parent = nullptr);

    // One step of the moving pattern (the pattern's timer calls it).
    void AdvancePattern();
    // Brings the tab of the board with that serial number to the front.
    void ShowBoard(const std::u16string& serial);
    [[nodiscard]] bool Restarting(std::size_t board) const { return boards_.at(board).restarting; }

private:
    struct BoardState {
        device::sim::DeviceId id = device::sim::NoDevice;
        bool answers = true;
        bool restarting = false;
        std::array<bool, 128> held{};
        QCheckBox* plugged = nullptr;
        QLineEdit* firmware = nullptr;
        QTimer* restart = nullptr;
    };

    QWidget* MakeBoardPage(std::size_t index);
    void ApplyFirmware(std::size_t index);
    void SetPlugged(std::size_t index, bool on);
    void ApplyFailureRules();
    void PressButtons(const BoardState& board);

    device::sim::SimulatedPlatform& platform_;
    std::vector<BoardState> boards_;
    QCheckBox* pattern_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QTimer patternTimer_;
    int step_ = 0;
};

}  // namespace zaprix::demo
