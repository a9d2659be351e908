#pragma once
// The one record of the link to the board, owned by the main window for its whole life.

#include "device/HidLink.h"

#include <array>
#include <cstdint>

namespace zaprix::app {

inline constexpr std::int16_t NotYetPainted = 999;  // no byte value, so the first report paints everything

struct DeviceLink : device::HidLink {
    bool SettingsLoaded = false;  // the panel was filled from the connected board
    bool SwitchPending = false;   // the user picked a board that is not open yet
    bool ScanComplete = false;    // the SerNo list is complete

    std::array<std::int16_t, 8> BitMasks{};
    // Button byte i (report byte 1 + i) as last painted; entries 16 to 20 are never used.
    std::array<std::int16_t, 21> LastInputBytes{};
};

}  // namespace zaprix::app
