/*
 * Picks a board's serial out of a survey and holds one board open for as long as an OpenBoard
 * lives. The constructor, Close and Reopen all work on one link, whose Connected flag says whether
 * there are board handles to close.
 */
#include "cli/Board.h"

#include "app/LinkController.h"
#include "device/BoardMatch.h"
#include "device/Enumeration.h"

#include <utility>

namespace zaprix::cli {

std::optional<std::string> ChooseSerial(const std::vector<device::InterfaceFinding>& survey,
                                        const std::optional<std::string>& wanted) {
    if (!wanted) {
        const auto* board = device::DefaultBoard(survey);
        if (board == nullptr) return std::nullopt;
        return *board->serial;
    }
    for (const auto* board : device::Boards(survey)) {
        if (*board->serial == *wanted) return *board->serial;
    }
    return std::nullopt;
}

OpenBoard::OpenBoard(device::HidPlatform& platform, const std::string& serial, device::BoardLocks* locks)
    : OpenBoard(platform, device::BoardChoice{serial, std::nullopt}, locks) {}

OpenBoard::OpenBoard(device::HidPlatform& platform, device::BoardChoice choice, device::BoardLocks* locks)
    : platform_(platform), choice_(std::move(choice)), session_(platform, link_, locks) {
    // The result is dropped here, so a caller asks Connected() before using the board.
    Reopen();
}

OpenBoard::~OpenBoard() {
    Close();
    // The window keeps its read event for the life of the process; a command ends
    // with its board, so the event goes with it.
    if (link_.ReadEvent != device::InvalidHandle) (void)platform_.CloseHandle(link_.ReadEvent);
}

void OpenBoard::Close() {
    // Reopen and the destructor call this whatever the state; a link already closed, or one that
    // never connected, is left alone.
    if (!link_.Connected) return;
    link_.Connected = false;
    app::CloseBoardHandles(platform_, link_);
}

bool OpenBoard::Reopen() {
    Close();
    return device::ConnectBoard(platform_, link_, choice_);
}

}  // namespace zaprix::cli
