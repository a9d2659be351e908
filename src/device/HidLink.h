#pragma once
// The part of the link to the board that the enumeration, the matching and the read
// channel work on. The application's DeviceLink extends it with its own flags.

#include "device/HidPlatform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zaprix::device {

struct HidLink {
    // During an enumeration pass the interface being examined; after a successful
    // match the connected board's handle, opened without the overlapped flag.
    Handle FeatureHandle = InvalidHandle;
    // Second handle to the connected board, opened with the overlapped flag.
    Handle ReadHandle = InvalidHandle;

    Handle DeviceInfoSet = InvalidHandle;
    InterfaceRecord InterfaceData{};
    std::int32_t DetailLength = 0;
    std::vector<std::uint8_t> DetailBuffer;
    std::string DevicePath;
    HidAttributes Attributes{};
    bool EnumerationEnded = false;

    // Refreshed on every successful connection; holds the last board's values while
    // the link is down.
    HidCaps Capabilities{};
    PreparsedHandle PreparsedData = NoPreparsedData;
    Handle ReadEvent = InvalidHandle;  // created once, lasts until the process ends
    OverlappedRecord ReadOverlapped{};
    SecurityRecord SecurityAttributes{};

    bool Connected = false;
};

}  // namespace zaprix::device
