/*
 * Answers the host's transfers from a register file and a set of button bits. A feature write
 * changes a register, starts a read-back or runs the self-test; a feature read then returns the
 * held report, which during a read-back is first replaced by the next page. Input reads take
 * hand-queued bytes first and otherwise build reports from the buttons. Settings and buttons
 * changed through the setters show up in the next page or report, because both are built at the
 * time of the read.
 */
#include "device/sim/SimulatedBoard.h"

#include <algorithm>

namespace zaprix::device::sim {

namespace {
constexpr std::uint8_t SetPrefix = 0xEE;
constexpr std::uint8_t ReadSettingsRequest = 0xE0;
constexpr std::uint8_t SelfTestRequest = 0xE1;
constexpr std::size_t BoardReportLength = 65;  // report ID plus 64 bytes
}  // namespace

SimulatedBoard::SimulatedBoard() : held_(BoardReportLength, 0) {
    // Factory settings: pulse width 48 ms, rotary start automatic, all else off.
    registers_[0x40] = 6;
    registers_[0x4E] = 0xFF;
}

// Encoders use every second register from 0x20: encoder 3 has 0x24, encoder 16 has 0x3E.
std::uint8_t SimulatedBoard::EncoderMode(int encoder) const {
    return registers_[static_cast<std::size_t>(0x20 + 2 * (encoder - 1))];
}

void SimulatedBoard::SetEncoderMode(int encoder, std::uint8_t mode) {
    registers_[static_cast<std::size_t>(0x20 + 2 * (encoder - 1))] = mode;
}

// Eight inputs share a register, lowest bit first: input 10 is bit 1 of 0x4A, input 32 bit 7 of
// 0x4C.
bool SimulatedBoard::Inverted(int input) const {
    const int m = input - 1;
    return (registers_[static_cast<std::size_t>(0x49 + m / 8)] >> (m % 8)) & 1;
}

void SimulatedBoard::SetInverted(int input, bool inverted) {
    const int m = input - 1;
    auto& reg = registers_[static_cast<std::size_t>(0x49 + m / 8)];
    const auto bit = static_cast<std::uint8_t>(1u << (m % 8));
    reg = static_cast<std::uint8_t>(inverted ? (reg | bit) : (reg & ~bit));
}

// Button 20 is bit 3 of byte 2. The number is not range-checked, so it must lie in 1..128.
bool SimulatedBoard::Pressed(int button) const {
    const int b = button - 1;
    return (buttons_[static_cast<std::size_t>(b / 8)] >> (b % 8)) & 1;
}

void SimulatedBoard::SetPressed(int button, bool pressed) {
    const int b = button - 1;
    auto& byte = buttons_[static_cast<std::size_t>(b / 8)];
    const auto bit = static_cast<std::uint8_t>(1u << (b % 8));
    byte = static_cast<std::uint8_t>(pressed ? (byte | bit) : (byte & ~bit));
}

void SimulatedBoard::FillPage(std::uint8_t tag) {
    std::fill(held_.begin(), held_.end(), 0);
    held_[1] = tag;
    for (std::size_t k = 2; k < held_.size(); ++k) {
        // Byte 2 carries the tag's own register, so in page 0x40 register 0x4E lands in byte 16.
        // The mask wraps a high tag round to register 0.
        held_[k] = registers_[(tag + k - 2) & 0xFF];
    }
}

// Zero is tested before counting down, so a spent counter stays at 0 and cannot slip to -1, which
// would mean unlimited answers.
bool SimulatedBoard::Answers() {
    if (answersLeft == 0) return false;
    if (answersLeft > 0) --answersLeft;
    return true;
}

bool SimulatedBoard::SetFeature(std::span<const std::uint8_t> report) {
    if (!Answers()) return false;
    if (report.size() < 2 || report[0] != 0) return false;
    switch (report[1]) {
    case SetPrefix:
        if (report.size() < 4) return false;
        registers_[report[2]] = report[3];
        ++settingWrites_;
        // Ends the read-back: later feature reads return the held report unchanged until a new
        // request comes.
        readingBack_ = false;
        return true;
    case ReadSettingsRequest:
        ++readBackRequests_;
        readingBack_ = true;
        nextPage_ = 0;
        return true;
    case SelfTestRequest:
        ++selfTests_;
        readingBack_ = false;
        std::fill(held_.begin(), held_.end(), 0);
        held_[1] = selfTestVerdict;
        return true;
    default:
        return true;  // the board takes reports it does not know and ignores them
    }
}

std::size_t SimulatedBoard::GetFeature(std::span<std::uint8_t> report) {
    if (!Answers()) return 0;
    if (report.empty() || report[0] != 0) return 0;
    std::size_t answered = report.size();
    if (readingBack_ && !scriptedPages.empty()) {
        const auto& page = scriptedPages[nextPage_ % scriptedPages.size()];
        std::fill(held_.begin(), held_.end(), 0);
        std::copy_n(page.begin(), std::min(page.size(), held_.size()), held_.begin());
        // A short page shortens the answer, but an empty one still gives one byte, since 0 would
        // mean that the board did not answer.
        answered = std::min(answered, std::max<std::size_t>(page.size(), 1));
        ++nextPage_;
    } else if (readingBack_ && !pageOrder.empty()) {
        FillPage(pageOrder[nextPage_ % pageOrder.size()]);
        ++nextPage_;
    }
    if (answerLength != 0) answered = std::min(answered, answerLength);
    for (std::size_t i = 0; i < answered; ++i) report[i] = i < held_.size() ? held_[i] : 0;
    return answered;
}

std::size_t SimulatedBoard::ReadInput(std::span<std::uint8_t> buffer, std::size_t reportLength) {
    if (!queuedReads_.empty()) {
        // One queued entry serves one read; bytes that do not fit the buffer are dropped with it.
        const std::vector<std::uint8_t> bytes = std::move(queuedReads_.front());
        queuedReads_.pop_front();
        const std::size_t n = std::min(bytes.size(), buffer.size());
        std::copy_n(bytes.begin(), n, buffer.begin());
        return n;
    }
    if (reportLength == 0 || reportsPerRead <= 0) return 0;
    // Whole reports only: with 17-byte reports a 64-byte buffer takes 3 and a 40-byte buffer takes
    // 2.
    const std::size_t reports = std::min<std::size_t>(static_cast<std::size_t>(reportsPerRead),
                                                      buffer.size() / reportLength);
    for (std::size_t r = 0; r < reports; ++r) {
        const auto report = buffer.subspan(r * reportLength, reportLength);
        std::fill(report.begin(), report.end(), 0);
        for (std::size_t i = 0; i < buttons_.size() && 1 + i < report.size(); ++i) report[1 + i] = buttons_[i];
    }
    return reports * reportLength;
}

}  // namespace zaprix::device::sim
