#pragma once
// Start-up, the device switch and shutdown, the two enumeration procedures that fill
// the serial-number list and open the selected board, and what the poll tick decides
// after its read. The controller is the one writer of the link's flags.

#include "app/DeviceLink.h"
#include "app/LinkView.h"
#include "device/HidPlatform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zaprix::app {

inline constexpr int PollInterval = 50;       // ms, while the link is good
inline constexpr int ReconnectInterval = 250; // ms, after the link was closed

class LinkController {
public:
    LinkController(device::HidPlatform& platform, DeviceLink& link, LinkView& view);

    void Load();         // the window is created
    void SerNo_Click();  // an entry of SerNo is picked
    void Unload();       // the window is closed

    void Scan_USB_devices();
    [[nodiscard]] bool FindTheHid();

    // While a board is open: when the platform tells that interfaces arrived or left,
    // lists the boards again into SerNo, keeping the open board selected. The open
    // link, its handles and the settings panel are left as they are. Does nothing
    // when nothing arrived or left, or when the platform tells nothing.
    void RefreshSerialList();

    // Resets the settings panel and refills it from the board, with SettingsLoaded
    // false throughout, so the panel's own changes write nothing.
    void LoadDeviceSettings();

    // The poll tick's read came back: a board that is gone, or a switch the user
    // asked for, closes the link; otherwise the tick keeps its fast pace.
    void ReadFinished(bool boardStillThere);
    // While no board is open, every tick lists the boards again and reopens one.
    void ReconnectIfDown();

    // Closes the link in the fixed order the switch and the poll tick share.
    void Teardown();

private:
    // Opens the selected board anew and refills the panel; the tick lists the boards
    // first, the switch keeps the list the user picked from.
    enum class Rescan { No, Yes };
    void Reconnect(Rescan rescan);

    // The feature handle, then the read handle; each is forgotten once closed.
    void CloseBoardHandles();

    device::HidPlatform& platform_;
    DeviceLink& link_;
    LinkView& view_;
    std::uint64_t listedAtChange_ = 0;  // the platform's change count when SerNo was last listed
    std::vector<std::string> listed_;   // SerNo's entries as last listed
};

}  // namespace zaprix::app
