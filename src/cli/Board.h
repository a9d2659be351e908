#pragma once
// Opening a board, on the same enumeration the window uses, and the board chosen as
// the window would choose it.

#include "app/BoardSession.h"
#include "device/Enumeration.h"
#include "device/HidLink.h"
#include "device/HidPlatform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zaprix::cli {

// The serial the window would open. With `wanted`, the board whose serial reads so
// (as shown, or as the board's own bytes).
[[nodiscard]] std::optional<std::string> ChooseSerial(const std::vector<device::InterfaceFinding>& survey,
                                                      const std::optional<std::string>& wanted);

// An open board: connected as the window connects, closed when it goes.
class OpenBoard {
public:
    OpenBoard(device::HidPlatform& platform, const std::string& serial, device::BoardLocks* locks = nullptr);
    OpenBoard(device::HidPlatform& platform, device::BoardChoice choice, device::BoardLocks* locks = nullptr);
    ~OpenBoard();
    OpenBoard(const OpenBoard&) = delete;
    OpenBoard& operator=(const OpenBoard&) = delete;

    [[nodiscard]] bool Connected() const { return link_.Connected; }
    [[nodiscard]] const std::string& Serial() const { return choice_.serial; }
    [[nodiscard]] device::HidLink& Link() { return link_; }
    [[nodiscard]] app::BoardSession& Session() { return session_; }
    // Closes both handles; a later Reopen connects again.
    void Close();
    bool Reopen();

private:
    device::HidPlatform& platform_;
    device::BoardChoice choice_;
    device::HidLink link_;
    app::BoardSession session_;
};

}  // namespace zaprix::cli
