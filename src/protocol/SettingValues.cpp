/*
 * Converts list positions and ticks to the board's bytes and back, with stateless functions that
 * mirror each other setting by setting. A position outside its list becomes a fixed fallback byte.
 * A byte without an entry comes back as -1, except for encoder modes, where it reads as entry 0.
 */
#include "protocol/SettingValues.h"

namespace zaprix::protocol {

namespace {
constexpr int EncoderModeEntries = static_cast<int>(EncoderModeTexts.size());
constexpr std::uint8_t RotaryStartAuto = 255;
// Entry 0 is "Auto", so 33 entries leave 32 as the highest position sent as itself.
constexpr int RotaryStartHighest = RotaryStartEntries - 1;
}  // namespace

std::uint8_t EncoderModeValue(int listPosition) {
    if (listPosition <= 0 || listPosition >= EncoderModeEntries) {
        return 0;
    }
    // Position 3 gives 1 << 3 = 8. Position 0 has already returned, which keeps bit 0 clear.
    return static_cast<std::uint8_t>(1U << listPosition);
}

int EncoderModeEntry(std::uint8_t modeByte) {
    // Counting down lets the highest bit win: 0x06 has bits 1 and 2 set and gives 2. Stopping at 1
    // makes 0x01 fall through to "off".
    for (int entry = EncoderModeEntries - 1; entry >= 1; --entry) {
        if ((modeByte & (1U << entry)) != 0) {
            return entry;
        }
    }
    return 0;
}

std::uint8_t PulseWidthValue(int listPosition) {
    if (listPosition < 0 || listPosition >= PulseWidthEntries) {
        return 0;
    }
    return static_cast<std::uint8_t>(listPosition + 1);
}

int PulseWidthEntry(std::uint8_t value) {
    if (value < 1 || value > PulseWidthEntries) {
        return -1;
    }
    return value - 1;
}

std::uint8_t RotaryStartValue(int listPosition) {
    // Position 0 takes this branch too, which is how "Auto" becomes 255.
    if (listPosition < 1 || listPosition > RotaryStartHighest) {
        return RotaryStartAuto;
    }
    return static_cast<std::uint8_t>(listPosition);
}

int RotaryStartEntry(std::uint8_t value) {
    if (value == RotaryStartAuto) {
        return 0;
    }
    if (value > RotaryStartHighest) {
        return -1;
    }
    // 0 lands on entry 0, "Auto", as 255 does.
    return value;
}

std::array<std::uint8_t, 4> InvertBytes(const std::array<bool, InvertBoxes>& ticked) {
    std::array<std::uint8_t, 4> bytes{};
    for (int box = 0; box < InvertBoxes; ++box) {
        if (ticked[static_cast<std::size_t>(box)]) {
            // Box 10 lands in byte 10 / 8 = 1 at bit 10 % 8 = 2, adding 0x04.
            bytes[static_cast<std::size_t>(box / 8)] |= static_cast<std::uint8_t>(1U << (box % 8));
        }
    }
    return bytes;
}

bool InvertTicked(const std::array<std::uint8_t, 4>& bytes, int box) {
    if (box < 0 || box >= InvertBoxes) {
        return false;
    }
    return (bytes[static_cast<std::size_t>(box / 8)] & (1U << (box % 8))) != 0;
}

std::uint8_t RotaryPulseValue(bool ticked) {
    return ticked ? 1 : 0;
}

bool RotaryPulseTicked(std::uint8_t value) {
    return (value & 0x01) != 0;
}

std::string PulseWidthText(int position) {
    if (position < 0 || position >= PulseWidthEntries) {
        return {};
    }
    return std::to_string(8 * (position + 1)) + " ms";
}

std::string RotaryStartText(int position) {
    if (position < 0 || position > RotaryStartHighest) {
        return {};
    }
    if (position == 0) {
        return "Auto";
    }
    // The entries read from 2 on; the byte sent is the position, not the number shown.
    return std::to_string(position + 1);
}

}  // namespace zaprix::protocol
