#pragma once
// What the link's sequences need of the window. The window implements it with its
// controls; the sequences stay free of the toolkit.

#include "app/BoardSession.h"

#include <string>

namespace zaprix::app {

class LinkView {
public:
    virtual ~LinkView() = default;

    virtual void ShowWindow() = 0;
    virtual void LayoutIndicatorGrid() = 0;
    // The settings panel emptied and disabled, then, with a board open, filled with
    // what the board's load gave and gated by its firmware.
    virtual void ResetSettingsPanel() = 0;
    virtual void ShowSettings(const BoardState& state) = 0;

    // The 32 invert boxes, index 0 to 31 in that order, set to unchecked.
    virtual void UncheckInvertBoxes() = 0;

    // The SerNo list. Selecting an entry raises its Click, as a user's pick would.
    virtual void ClearSerialList() = 0;
    virtual void SetSerialListEnabled(bool enabled) = 0;
    virtual void AddSerial(int position, const std::string& serial) = 0;
    virtual void SelectSerial(int position) = 0;
    // The selected entry's serial text (UTF-8, as the enumeration read it); empty with no selection.
    [[nodiscard]] virtual std::string SelectedSerial() const = 0;

    // The poll timer.
    virtual void SetTimerEnabled(bool enabled) = 0;
    virtual void SetTimerInterval(int milliseconds) = 0;
    // The slow check that runs while the poll timer waits for word of a board
    // (ArrivalCheckInterval); a view whose platform tells nothing never needs it.
    virtual void SetArrivalCheckEnabled(bool enabled) { (void)enabled; }
};

}  // namespace zaprix::app
