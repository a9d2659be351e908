#pragma once
// The buttons moving during a benchmark run, the demo's pattern: a wave of six along
// the grid, and every eighth button held while the wave passes. One step every 80 ms.

namespace zaprix::bench {

inline constexpr int PatternStepMs = 80;

inline bool PatternPressed(int button, int step) {  // button 1..128
    const int distance = (button - 1 - step % 128 + 128) % 128;
    return distance < 6 || (button % 8 == 0 && (step / 16) % 2 == 0);
}

}  // namespace zaprix::bench
