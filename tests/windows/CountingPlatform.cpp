/*
 * Calls go to the wrapped platform first, and a live count moves only when the result reports
 * success, so a failed call leaves the balances as they were. Opened devices and events share one
 * map because CloseHandle releases both. Sets and preparsed data have release calls of their own,
 * and so counters of their own.
 */
#include "CountingPlatform.h"

#include "WineHid.h"

namespace zaprix::test {

using device::Handle;
using device::InvalidHandle;
using device::Result;

// Closed handles stay in the map with a count of 0, so the sum matters and not the map's size: a
// device and an event still open and one device closed give 1 + 1 + 0 = 1 less than three entries.
int CountingPlatform::LiveHandles() const {
    int count = 0;
    for (const auto& entry : live_) count += entry.second;
    return count;
}

Handle CountingPlatform::SetupDiGetClassDevsA(const device::ClassGuid& classGuid, std::uint32_t flags) {
    const Handle set = inner_.SetupDiGetClassDevsA(classGuid, flags);
    if (set != InvalidHandle) ++liveSets_;
    return set;
}

Result CountingPlatform::SetupDiDestroyDeviceInfoList(Handle deviceInfoSet) {
    const Result result = inner_.SetupDiDestroyDeviceInfoList(deviceInfoSet);
    if (result != 0) --liveSets_;
    return result;
}

Handle CountingPlatform::CreateFileA(const std::string& path, std::uint32_t desiredAccess, std::uint32_t shareMode,
                                     const device::SecurityRecord* security, std::uint32_t creationDisposition,
                                     std::uint32_t flags) {
    const Handle handle = inner_.CreateFileA(path, desiredAccess, shareMode, security, creationDisposition, flags);
    if (handle == InvalidHandle) {
        ++failedOpens_;
    } else {
        // Inheritance is asked here, while the handle is sure to be open; after a close the system
        // may give the same value to another object.
        opens_.push_back({handle, path, flags, SystemHandleIsInheritable(handle)});
        ++live_[handle];
    }
    return handle;
}

Result CountingPlatform::CloseHandle(Handle handle) {
    const Result result = inner_.CloseHandle(handle);
    // A second close of the same handle fails and must not count, or it would hide a leak
    // elsewhere in the sum.
    if (result != 0) --live_[handle];
    return result;
}

Result CountingPlatform::HidD_GetAttributes(Handle device, device::HidAttributes& attributes) {
    const Result result = inner_.HidD_GetAttributes(device, attributes);
    if (result != 0) attributes_.push_back(attributes);
    return result;
}

Result CountingPlatform::HidD_GetPreparsedData(Handle device, device::PreparsedHandle& preparsed) {
    const Result result = inner_.HidD_GetPreparsedData(device, preparsed);
    if (result != 0) ++livePreparsed_;
    return result;
}

Result CountingPlatform::HidD_FreePreparsedData(device::PreparsedHandle preparsed) {
    const Result result = inner_.HidD_FreePreparsedData(preparsed);
    if (result != 0) --livePreparsed_;
    return result;
}

Handle CountingPlatform::CreateEventA(const device::SecurityRecord* security, bool manualReset, bool initialState,
                                      const char* name) {
    const Handle event = inner_.CreateEventA(security, manualReset, initialState, name);
    // Failure is InvalidHandle here too, not the null that Windows itself returns for an event.
    if (event != InvalidHandle) {
        ++eventsMade_;
        ++live_[event];
    }
    return event;
}

}  // namespace zaprix::test
