#pragma once
// Finding the boards and opening one, on the same enumeration the window uses: every
// HID interface walked once (for list and doctor, which also see those that do not
// open), and the board chosen as the window would choose it.

#include "app/BoardSession.h"
#include "device/HidLink.h"
#include "device/HidPlatform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zaprix::cli {

struct InterfaceEntry {
    std::string path;
    bool opened = false;
    std::string openError;  // the system's words, when the open failed
    bool attributesRead = false;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t versionNumber = 0;
    bool tagged = false;                // the model-tag string was read and matched
    std::string tagError;               // the tag query of a vendor interface failed
    bool board = false;                 // the window's board test passed
    std::optional<std::string> serial;  // code-page bytes; nothing when the query failed
};

// One walk over every present HID interface; each opened interface is closed again.
[[nodiscard]] std::vector<InterfaceEntry> SurveyInterfaces(device::HidPlatform& platform);

// The boards of a survey, in enumeration order (those whose serial was read).
[[nodiscard]] std::vector<const InterfaceEntry*> Boards(const std::vector<InterfaceEntry>& survey);

// The serial the window would open: the last board listed. With `wanted`, the board
// whose serial reads so (as shown, or as the board's own bytes).
[[nodiscard]] std::optional<std::string> ChooseSerial(const std::vector<InterfaceEntry>& survey,
                                                      const std::optional<std::string>& wanted);

// An open board: connected as the window connects, closed when it goes.
class OpenBoard {
public:
    OpenBoard(device::HidPlatform& platform, const std::string& serial, device::BoardLocks* locks = nullptr);
    ~OpenBoard();
    OpenBoard(const OpenBoard&) = delete;
    OpenBoard& operator=(const OpenBoard&) = delete;

    [[nodiscard]] bool Connected() const { return link_.Connected; }
    [[nodiscard]] const std::string& Serial() const { return serial_; }
    [[nodiscard]] device::HidLink& Link() { return link_; }
    [[nodiscard]] app::BoardSession& Session() { return session_; }
    // Closes both handles; a later Reopen connects again.
    void Close();
    bool Reopen();

private:
    device::HidPlatform& platform_;
    std::string serial_;
    device::HidLink link_;
    app::BoardSession session_;
};

// Serial and firmware as shown to the user.
[[nodiscard]] std::string Shown(const std::string& codePageText);

}  // namespace zaprix::cli
