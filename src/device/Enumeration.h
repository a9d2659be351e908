#pragma once
// The walk over the present HID interfaces, the board test applied to each, and the
// completion of a link to the board that matched.

#include "device/HidLink.h"
#include "device/HidPlatform.h"

#include <functional>
#include <string>

namespace zaprix::device {

// What to do with a board whose serial text was read.
enum class BoardAction { Close, Connect };

// One enumeration pass. onBoard is called for every board, in enumeration order,
// with its serial text (code-page bytes, at most 50); Connect leaves the board's
// handle open in FeatureHandle, sets Connected and ends the pass. Every other
// handle opened in the pass is closed, and the device-information set destroyed.
void EnumerationPass(HidPlatform& platform, HidLink& link,
                     const std::function<BoardAction(const std::string& serial)>& onBoard);

// Connects to the first board whose serial text equals `selected`, then completes the
// link (report lengths, read handle, read event). True if a board was opened.
[[nodiscard]] bool ConnectBoard(HidPlatform& platform, HidLink& link, const std::string& selected);

// The device path of link.InterfaceData into DevicePath, from the two detail queries.
void ReadDevicePath(HidPlatform& platform, HidLink& link);

void QueryReportLengths(HidPlatform& platform, HidLink& link);
void OpenReadChannel(HidPlatform& platform, HidLink& link);
void InitReadEvent(HidPlatform& platform, HidLink& link);

}  // namespace zaprix::device
