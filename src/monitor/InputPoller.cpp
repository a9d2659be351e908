#include "monitor/InputPoller.h"

#include "protocol/InputReport.h"

#include <span>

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
            grid_.Paint(static_cast<int>(8 * i + j), (b & mask) == mask);
            ++painted_;
        }
    }
}

void InputPoller::PollInputReport() {
    if (link_.Connected) {
        buffer_.fill(0);
        std::uint32_t bytesRead = 0;
        link_.LastResult = platform_.ReadFile(link_.ReadHandle, buffer_.data(),
                                              static_cast<std::uint32_t>(protocol::InputReadLength), &bytesRead,
                                              &link_.ReadOverlapped);
        // A failed read delivered nothing, whatever the count says.
        const std::uint32_t delivered = link_.LastResult != 0 ? bytesRead : 0;
        const auto buttons = protocol::NewestButtonBytes(
            std::span<const std::uint8_t>(buffer_.data(), protocol::InputReadLength), delivered,
            link_.Capabilities.InputReportByteLength);
        if (!buttons.empty()) {
            clearText2_();
            PaintButtons(buttons.data(), buttons.size());
        }
        // A read that found nothing queued (a board that reports only changes, or a
        // report too long for the read) leaves a board that is still there; only a
        // read that failed otherwise has lost it.
        const bool lost = link_.LastResult == 0 && platform_.GetLastError() != device::ErrorCode::IoPending;
        controller_.ReadFinished(!lost);
    }
    controller_.ReconnectIfDown();
}

}  // namespace zaprix::monitor
