#include "app/LinkController.h"

#include "device/Enumeration.h"

#include <algorithm>

namespace zaprix::app {

LinkController::LinkController(device::HidPlatform& platform, DeviceLink& link, LinkView& view,
                               device::BoardLocks* locks)
    : platform_(platform), link_(link), view_(view), session_(platform, link, locks) {}

void LinkController::Start() {
    for (int i = 0; i < 8; ++i) link_.BitMasks[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(1 << i);
    link_.SettingsLoaded = false;
    link_.SwitchPending = false;
    link_.ScanComplete = false;
    view_.ShowWindow();
    view_.LayoutIndicatorGrid();
    link_.LastInputBytes.fill(NotYetPainted);
    ListBoards();
    link_.Connected = OpenSelectedBoard();
    LoadSettings();
    if (NothingToTickFor()) {
        WaitForBoards();
    } else {
        view_.SetTimerEnabled(true);
    }
}

void LinkController::SelectBoard() {
    // Entries selected while the list is being built, or once shutdown began.
    if (!link_.ScanComplete) return;
    view_.SetTimerEnabled(false);
    link_.SwitchPending = true;
    if (link_.Connected) Teardown();
    Reconnect(Rescan::No);
    ResumeTicks();
}

void LinkController::Reconnect(Rescan rescan) {
    link_.SettingsLoaded = false;
    if (rescan == Rescan::Yes) ListBoards();
    link_.Connected = OpenSelectedBoard();
    if (link_.Connected) link_.SwitchPending = false;
    LoadSettings();
}

void LinkController::LoadSettings() {
    link_.SettingsLoaded = false;
    view_.ResetSettingsPanel();
    // With no board the session asks nothing; it forgets the last board's settings.
    const BoardState state = session_.Load();
    if (link_.Connected) view_.ShowSettings(state);
    // Loaded whatever the board answered, as long as one is open.
    link_.SettingsLoaded = link_.Connected;
}

void LinkController::ReadFinished(bool boardStillThere) {
    if (!boardStillThere || link_.SwitchPending) {
        Teardown();
    } else {
        view_.SetTimerInterval(PollInterval);
        RefreshBoardList();  // only when interfaces arrived or left
    }
}

void LinkController::ReconnectIfDown() {
    if (link_.Connected) return;
    Reconnect(Rescan::Yes);
    if (NothingToTickFor()) WaitForBoards();
}

bool LinkController::NothingToTickFor() const {
    // A board listed but not opened (no access yet, a failed exchange) is tried again
    // at the design's pace: no word would come for it.
    return !link_.Connected && listed_.empty() && platform_.DeviceNotifications();
}

void LinkController::DevicesChanged() {
    if (!link_.ScanComplete) {
        (void)platform_.DeviceChanges();  // the next listing records the count it finds
        return;
    }
    if (link_.Connected) {
        RefreshBoardList();
        return;
    }
    // With no board listed before nor now the window already shows what a listing
    // would: a pass of its own looks, and the list and the panel are left alone.
    if (!listed_.empty() || AnyBoardListed()) Reconnect(Rescan::Yes);
    // Opened; or a board listed that would not open, or the platform found its word
    // does not reach it: the design's ticks take over.
    if (!NothingToTickFor()) ResumeTicks();
}

bool LinkController::AnyBoardListed() {
    device::HidLink pass;
    bool any = false;
    device::EnumerationPass(platform_, pass, [&any](const device::InterfaceFinding&) {
        any = true;
        return device::BoardAction::Close;
    });
    return any;
}

void LinkController::WaitForBoards() {
    view_.SetTimerEnabled(false);
    view_.SetArrivalCheckEnabled(true);
}

void LinkController::ResumeTicks() {
    view_.SetArrivalCheckEnabled(false);
    view_.SetTimerEnabled(true);
}

void LinkController::Shutdown() {
    view_.SetTimerEnabled(false);
    view_.SetArrivalCheckEnabled(false);
    link_.ScanComplete = false;
    if (link_.Connected) {
        CloseBoardHandles(platform_, link_);
        link_.Connected = false;
    }
}

void CloseBoardHandles(device::HidPlatform& platform, device::HidLink& link) {
    (void)platform.CloseHandle(link.FeatureHandle);
    link.FeatureHandle = device::InvalidHandle;
    (void)platform.CloseHandle(link.ReadHandle);
    link.ReadHandle = device::InvalidHandle;
}

void LinkController::Teardown() {
    link_.Connected = false;
    CloseBoardHandles(platform_, link_);
    view_.SetTimerInterval(ReconnectInterval);
    link_.SettingsLoaded = false;
}

void LinkController::ListBoards() {
    listedAtChange_ = platform_.DeviceChanges();
    listed_.clear();
    link_.ScanComplete = false;
    // SettingsLoaded is false whenever a scan runs, so unchecking writes nothing.
    view_.UncheckInvertBoxes();
    view_.ClearSerialList();
    view_.SetSerialListEnabled(false);
    device::EnumerationPass(platform_, link_, [&](const device::InterfaceFinding& board) {
        view_.AddSerial(static_cast<int>(listed_.size()), *board.serial);
        listed_.push_back(*board.serial);
        return device::BoardAction::Close;
    });
    // Ignored by SelectBoard: the scan is not complete.
    if (const auto chosen = device::DefaultBoardIndex(listed_.size())) view_.SelectSerial(static_cast<int>(*chosen));
    if (listed_.size() > 1) view_.SetSerialListEnabled(true);
    link_.ScanComplete = true;
}

void LinkController::RefreshBoardList() {
    const std::uint64_t changes = platform_.DeviceChanges();
    if (!link_.Connected || changes == listedAtChange_) return;
    // A pass of its own: the open link's handles, path and attributes are not the pass's.
    device::HidLink pass;
    std::vector<std::string> serials;
    device::EnumerationPass(platform_, pass, [&serials](const device::InterfaceFinding& board) {
        serials.push_back(*board.serial);
        return device::BoardAction::Close;
    });
    // The open board missing from the list is gone or going: its read will tell, and
    // the tick that closes the link lists the boards anew. Until then SerNo keeps it.
    const std::string open = view_.SelectedSerial();
    const auto selected = std::find(serials.begin(), serials.end(), open);
    if (selected == serials.end()) return;
    listedAtChange_ = changes;
    if (serials == listed_) return;
    listed_ = serials;
    // Selections made while the entries are replaced are not a user's pick.
    link_.ScanComplete = false;
    view_.ClearSerialList();
    view_.SetSerialListEnabled(false);
    for (std::size_t i = 0; i < serials.size(); ++i) view_.AddSerial(static_cast<int>(i), serials[i]);
    view_.SelectSerial(static_cast<int>(selected - serials.begin()));
    if (serials.size() > 1) view_.SetSerialListEnabled(true);
    link_.ScanComplete = true;
}

bool LinkController::OpenSelectedBoard() {
    return device::ConnectBoard(platform_, link_, view_.SelectedSerial());
}

}  // namespace zaprix::app
