#pragma once
// What the link's sequences need of the window. The window implements it with its
// controls; the sequences stay free of the toolkit.

#include <string>

namespace zaprix::app {

class LinkView {
public:
    virtual ~LinkView() = default;

    virtual void ShowWindow() = 0;
    virtual void LayoutIndicatorGrid() = 0;
    // Resets the settings panel and, with a board open, fills it from the board.
    virtual void RefillSettingsPanel() = 0;

    // The 32 invert boxes, index 0 to 31 in that order, set to unchecked.
    virtual void UncheckInvertBoxes() = 0;

    // The SerNo list. Selecting an entry raises its Click, as a user's pick would.
    virtual void ClearSerialList() = 0;
    virtual void SetSerialListEnabled(bool enabled) = 0;
    virtual void AddSerial(int position, const std::string& serial) = 0;
    virtual void SelectSerial(int position) = 0;
    // The selected entry's serial text (code-page bytes); empty with no selection.
    [[nodiscard]] virtual std::string SelectedSerial() const = 0;

    // The poll timer.
    virtual void SetTimerEnabled(bool enabled) = 0;
    virtual void SetTimerInterval(int milliseconds) = 0;
};

}  // namespace zaprix::app
