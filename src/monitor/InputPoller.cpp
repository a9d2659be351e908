/*
 * A tick calls ReadInput once while the link is up, repaints from the bytes that differ from those
 * remembered in the shared DeviceLink, and reports the result to the link controller before asking
 * it to reconnect.
 */
#include "monitor/InputPoller.h"

#include "app/InputRead.h"

namespace zaprix::monitor {

InputPoller::InputPoller(device::HidPlatform& platform, app::DeviceLink& link, app::LinkController& controller,
                         IndicatorGrid& grid, std::function<void()> clearText2)
    : platform_(platform),
      link_(link),
      controller_(controller),
      grid_(grid),
      clearText2_(std::move(clearText2)) {}

void InputPoller::PaintButtons(const std::uint8_t* buttons, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::int16_t b = buttons[i];
        if (b == link_.LastInputBytes[i]) continue;
        link_.LastInputBytes[i] = b;
        for (std::size_t j = 0; j < 8; ++j) {
            const std::int16_t mask = link_.BitMasks[j];
            // Byte 2, bit 3 gives tile 19, which shows button 20.
            grid_.Paint(static_cast<int>(8 * i + j), (b & mask) == mask);
            // Counts eight for each changed byte, including tiles that Paint leaves alone.
            ++painted_;
        }
    }
}

void InputPoller::PollInputReport() {
    if (link_.Connected) {
        const app::InputRead read = app::ReadInput(platform_, link_, buffer_);
        if (!read.buttons.empty()) {
            clearText2_();
            PaintButtons(read.buttons.data(), read.buttons.size());
        }
        controller_.ReadFinished(!read.boardLost);
    }
    // Outside the check, so a tick that starts disconnected also gets here.
    controller_.ReconnectIfDown();
}

}  // namespace zaprix::monitor
