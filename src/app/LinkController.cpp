#include "app/LinkController.h"

#include "device/Enumeration.h"

#include <algorithm>

namespace zaprix::app {

LinkController::LinkController(device::HidPlatform& platform, DeviceLink& link, LinkView& view)
    : platform_(platform), link_(link), view_(view) {}

void LinkController::Load() {
    for (int i = 0; i < 8; ++i) link_.BitMasks[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(1 << i);
    link_.SettingsLoaded = false;
    link_.SwitchPending = false;
    link_.ScanComplete = false;
    view_.ShowWindow();
    view_.LayoutIndicatorGrid();
    link_.LastInputBytes.fill(NotYetPainted);
    Scan_USB_devices();
    link_.Connected = FindTheHid();
    LoadDeviceSettings();
    view_.SetTimerEnabled(true);
}

void LinkController::SerNo_Click() {
    // Entries selected while the list is being built, or once shutdown began.
    if (!link_.ScanComplete) return;
    view_.SetTimerEnabled(false);
    link_.SwitchPending = true;
    if (link_.Connected) Teardown();
    Reconnect(Rescan::No);
    view_.SetTimerEnabled(true);
}

void LinkController::Reconnect(Rescan rescan) {
    link_.SettingsLoaded = false;
    if (rescan == Rescan::Yes) Scan_USB_devices();
    link_.Connected = FindTheHid();
    if (link_.Connected) link_.SwitchPending = false;
    LoadDeviceSettings();
}

void LinkController::LoadDeviceSettings() {
    link_.SettingsLoaded = false;
    view_.RefillSettingsPanel();
    // Loaded whatever the board answered, as long as one is open.
    link_.SettingsLoaded = link_.Connected;
}

void LinkController::ReadFinished(bool boardStillThere) {
    if (!boardStillThere || link_.SwitchPending) {
        Teardown();
    } else {
        view_.SetTimerInterval(PollInterval);
        RefreshSerialList();  // only when interfaces arrived or left
    }
}

void LinkController::ReconnectIfDown() {
    if (!link_.Connected) Reconnect(Rescan::Yes);
}

void LinkController::Unload() {
    view_.SetTimerEnabled(false);
    link_.ScanComplete = false;
    if (link_.Connected) {
        CloseBoardHandles();
        link_.Connected = false;
    }
}

void LinkController::CloseBoardHandles() {
    link_.LastResult = platform_.CloseHandle(link_.FeatureHandle);
    link_.FeatureHandle = device::InvalidHandle;
    link_.LastResult = platform_.CloseHandle(link_.ReadHandle);
    link_.ReadHandle = device::InvalidHandle;
}

void LinkController::Teardown() {
    link_.Connected = false;
    CloseBoardHandles();
    view_.SetTimerInterval(ReconnectInterval);
    link_.SettingsLoaded = false;
}

void LinkController::Scan_USB_devices() {
    listedAtChange_ = platform_.DeviceChanges();
    listed_.clear();
    link_.ScanComplete = false;
    // SettingsLoaded is false whenever a scan runs, so unchecking writes nothing.
    view_.UncheckInvertBoxes();
    view_.ClearSerialList();
    view_.SetSerialListEnabled(false);
    int listPosition = -1;
    device::EnumerationPass(platform_, link_, [&](const std::string& serial) {
        ++listPosition;
        listed_.push_back(serial);
        view_.AddSerial(listPosition, serial);
        view_.SelectSerial(listPosition);  // ignored by SerNo_Click: the scan is not complete
        return device::BoardAction::Close;
    });
    if (listPosition > 0) view_.SetSerialListEnabled(true);
    link_.ScanComplete = true;
}

void LinkController::RefreshSerialList() {
    const std::uint64_t changes = platform_.DeviceChanges();
    if (!link_.Connected || changes == listedAtChange_) return;
    // A pass of its own: the open link's handles, path and attributes are not the pass's.
    device::HidLink pass;
    std::vector<std::string> serials;
    device::EnumerationPass(platform_, pass, [&serials](const std::string& serial) {
        serials.push_back(serial);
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

bool LinkController::FindTheHid() {
    return device::ConnectBoard(platform_, link_, view_.SelectedSerial());
}

}  // namespace zaprix::app
