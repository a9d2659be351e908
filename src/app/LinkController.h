#pragma once
// Start-up, the board switch and shutdown, the two enumeration procedures that fill
// the list of boards and open the selected one, the load of the open board's settings,
// and what the poll tick decides after its read. The controller is the one writer of
// the link's flags; the view shows what it is handed.

#include "app/BoardSession.h"
#include "app/DeviceLink.h"
#include "app/LinkView.h"
#include "device/BoardLock.h"
#include "device/HidPlatform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zaprix::app {

inline constexpr int PollInterval = 50;       // ms, while the link is good
inline constexpr int ReconnectInterval = 250; // ms, after the link was closed
// ms: while no board is open where the platform tells of arrivals, the ticks stop and
// this slow check alone catches a board whose word never came (a lost message, a node
// made open to the user later).
inline constexpr int ArrivalCheckInterval = 5000;

class LinkController {
public:
    LinkController(device::HidPlatform& platform, DeviceLink& link, LinkView& view,
                   device::BoardLocks* locks = nullptr);

    void Start();        // the window is created
    void SelectBoard();  // an entry of the list of boards is picked
    void Shutdown();     // the window is closed

    // The exchange with the open board, for the panel's writes and self-diagnostic.
    [[nodiscard]] BoardSession& Session() { return session_; }

    void ListBoards();
    [[nodiscard]] bool OpenSelectedBoard();

    // While a board is open: when the platform tells that interfaces arrived or left,
    // lists the boards again into SerNo, keeping the open board selected. The open
    // link, its handles and the settings panel are left as they are. Does nothing
    // when nothing arrived or left, or when the platform tells nothing.
    void RefreshBoardList();

    // Loads the open board's settings and hands them to the view, with SettingsLoaded
    // false throughout, so the panel's own changes write nothing.
    void LoadSettings();

    // The poll tick's read came back: a board that is gone, or a switch the user
    // asked for, closes the link; otherwise the tick keeps its fast pace.
    void ReadFinished(bool boardStillThere);
    // While no board is open, every tick lists the boards again and reopens one. Where
    // the platform tells of arrivals, a tick that lists no board stops the ticks: the
    // word, or the arrival check, then wakes DevicesChanged.
    void ReconnectIfDown();

    // The platform told of an arrival or a removal, or the arrival check came: with no
    // board open, lists the boards and opens the selected one at once, and the ticks
    // start again once one is open; with one open, the list follows. Word heard
    // before start-up or after shutdown is taken and dropped.
    void DevicesChanged();

    // Closes the link in the fixed order the switch and the poll tick share.
    void Teardown();

private:
    // Opens the selected board anew and refills the panel; the tick lists the boards
    // first, the switch keeps the list the user picked from.
    enum class Rescan { No, Yes };
    void Reconnect(Rescan rescan);

    // The ticks stop and the arrival check runs, or the other way round.
    [[nodiscard]] bool NothingToTickFor() const;
    // A pass of its own, the link and the list untouched: is any board there?
    [[nodiscard]] bool AnyBoardListed();
    void WaitForBoards();
    void ResumeTicks();

    device::HidPlatform& platform_;
    DeviceLink& link_;
    LinkView& view_;
    BoardSession session_;
    std::uint64_t listedAtChange_ = 0;  // the platform's change count when SerNo was last listed
    std::vector<std::string> listed_;   // SerNo's entries as last listed
};

// The feature handle, then the read handle, each forgotten once closed: the order in
// which the window and the command line close a board.
void CloseBoardHandles(device::HidPlatform& platform, device::HidLink& link);

}  // namespace zaprix::app
