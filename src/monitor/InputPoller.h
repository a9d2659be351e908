#pragma once
// One tick of the poll timer: the newest input report repaints the buttons that
// changed; what the read means for the link, and the reopening of a lost board in the
// same tick, the link controller decides.

#include "app/DeviceLink.h"
#include "app/LinkController.h"
#include "device/HidPlatform.h"
#include "monitor/IndicatorGrid.h"

#include <array>
#include <cstdint>
#include <functional>

namespace zaprix::monitor {

class InputPoller {
public:
    InputPoller(device::HidPlatform& platform, app::DeviceLink& link, app::LinkController& controller,
                IndicatorGrid& grid, std::function<void()> clearText2);

    void PollInputReport();

    // Indicators repainted since start-up, for watching what a tick touched.
    [[nodiscard]] long PaintedIndicators() const { return painted_; }

private:
    void PaintButtons(const std::uint8_t* buttons, std::size_t count);

    device::HidPlatform& platform_;
    app::DeviceLink& link_;
    app::LinkController& controller_;
    IndicatorGrid& grid_;
    std::function<void()> clearText2_;
    // One buffer for the whole run: a read that did not complete may still write into
    // it until ReadHandle is closed, so it is zero-filled each tick, never released.
    std::array<std::uint8_t, 1001> buffer_{};
    long painted_ = 0;
};

}  // namespace zaprix::monitor
