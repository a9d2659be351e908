#include "app/LinkController.h"

#include "device/Enumeration.h"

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
    view_.LoadDeviceSettings();
    view_.SetTimerEnabled(true);
}

void LinkController::SerNo_Click() {
    // Entries selected while the list is being built, or once shutdown began.
    if (!link_.ScanComplete) return;
    view_.SetTimerEnabled(false);
    link_.SwitchPending = true;
    if (link_.Connected) Teardown();
    link_.SettingsLoaded = false;
    link_.Connected = FindTheHid();
    if (link_.Connected) link_.SwitchPending = false;
    view_.LoadDeviceSettings();
    view_.SetTimerEnabled(true);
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
    link_.ScanComplete = false;
    // SettingsLoaded is false whenever a scan runs, so unchecking writes nothing.
    view_.UncheckInvertBoxes();
    view_.ClearSerialList();
    view_.SetSerialListEnabled(false);
    int listPosition = -1;
    device::EnumerationPass(platform_, link_, [&](const std::string& serial) {
        ++listPosition;
        view_.AddSerial(listPosition, serial);
        view_.SelectSerial(listPosition);  // ignored by SerNo_Click: the scan is not complete
        return device::BoardAction::Close;
    });
    if (listPosition > 0) view_.SetSerialListEnabled(true);
    link_.ScanComplete = true;
}

bool LinkController::FindTheHid() {
    return device::ConnectBoard(platform_, link_, view_.SelectedSerial());
}

}  // namespace zaprix::app
