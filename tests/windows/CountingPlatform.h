/*
 * A test wraps a real platform in this class, hands the wrapper to the code under test and then
 * reads the books through the accessors. Calls that make or release something, and the attribute
 * query, do their bookkeeping out of line; the others forward at once, with only the indexed
 * string query counted on the way. Nothing resets the books, so a test that cares about one step
 * takes a reading before it and compares afterwards.
 */
#pragma once
// A platform that hands every call to another and keeps the books on what was made
// and released through it: device handles, sets, events and preparsed data, and the
// attributes of every interface that was opened. Wine reports no process handle
// count, so a leak shows here, and SystemHandleIsOpen confirms it with the system.

#include "device/HidPlatform.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zaprix::test {

// Only calls made through this object are booked; a call made directly on the wrapped platform
// goes unseen. Nothing here locks, so calls from several threads would need ordering from outside.
class CountingPlatform final : public device::HidPlatform {
public:
    // Only a reference is kept, so the wrapped platform must outlive this object. Declaring it
    // first in the test is enough, since locals are destroyed in reverse order.
    explicit CountingPlatform(device::HidPlatform& inner) : inner_(inner) {}

    // One entry for each successful open, kept after the handle is closed. Two entries can
    // therefore hold the same handle value.
    struct Opened {
        device::Handle handle = device::InvalidHandle;
        std::string path;
        std::uint32_t flags = 0;
        bool inheritable = false;  // by the system's account, right after the open
    };
    // The reference shows later opens as well, but one more open may move the elements, so copy an
    // entry or the size before making further calls.
    [[nodiscard]] const std::vector<Opened>& Opens() const { return opens_; }
    [[nodiscard]] std::size_t FailedOpens() const { return failedOpens_; }
    // Device handles and events made and not yet closed with success.
    [[nodiscard]] int LiveHandles() const;
    [[nodiscard]] std::size_t LiveSets() const { return liveSets_; }
    [[nodiscard]] std::size_t LivePreparsed() const { return livePreparsed_; }
    // A running total that closing does not lower; the events still open are part of LiveHandles.
    [[nodiscard]] std::size_t EventsMade() const { return eventsMade_; }
    // The attributes of every successful HidD_GetAttributes, in call order.
    [[nodiscard]] const std::vector<device::HidAttributes>& AttributesRead() const { return attributes_; }
    [[nodiscard]] std::size_t IndexedStringQueries() const { return indexedStringQueries_; }

    // Callers write these sizes into the records they pass back, so they must be those of the
    // platform that receives the records: on 64-bit Windows the interface record is 32 bytes, not
    // 28.
    std::uint32_t InterfaceRecordSize() const override { return inner_.InterfaceRecordSize(); }
    std::uint32_t DetailRecordSize() const override { return inner_.DetailRecordSize(); }
    std::uint32_t SecurityRecordSize() const override { return inner_.SecurityRecordSize(); }

    void HidD_GetHidGuid(device::ClassGuid& hidGuid) override { inner_.HidD_GetHidGuid(hidGuid); }
    device::Handle SetupDiGetClassDevsA(const device::ClassGuid& classGuid, std::uint32_t flags) override;
    device::Result SetupDiEnumDeviceInterfaces(device::Handle deviceInfoSet, const device::ClassGuid& classGuid,
                                               std::uint32_t memberIndex,
                                               device::InterfaceRecord& interfaceData) override {
        return inner_.SetupDiEnumDeviceInterfaces(deviceInfoSet, classGuid, memberIndex, interfaceData);
    }
    device::Result SetupDiGetDeviceInterfaceDetailA(device::Handle deviceInfoSet,
                                                    const device::InterfaceRecord& interfaceData,
                                                    std::uint8_t* detail, std::uint32_t detailSize,
                                                    std::uint32_t* requiredSize) override {
        // The usual first query, with no buffer, fails and still reports the length needed. Result
        // and length both pass through unchanged.
        return inner_.SetupDiGetDeviceInterfaceDetailA(deviceInfoSet, interfaceData, detail, detailSize,
                                                       requiredSize);
    }
    device::Result SetupDiDestroyDeviceInfoList(device::Handle deviceInfoSet) override;
    device::Handle CreateFileA(const std::string& path, std::uint32_t desiredAccess, std::uint32_t shareMode,
                               const device::SecurityRecord* security, std::uint32_t creationDisposition,
                               std::uint32_t flags) override;
    device::Result CloseHandle(device::Handle handle) override;
    device::Result HidD_GetAttributes(device::Handle device, device::HidAttributes& attributes) override;
    device::Result HidD_GetIndexedString(device::Handle device, std::uint32_t stringIndex, void* buffer,
                                         std::uint32_t bufferLength) override {
        // Counted before the call, so attempts that fail are included, unlike the attributes,
        // which are kept only on success.
        ++indexedStringQueries_;
        return inner_.HidD_GetIndexedString(device, stringIndex, buffer, bufferLength);
    }
    device::Result HidD_GetSerialNumberString(device::Handle device, void* buffer,
                                              std::uint32_t bufferLength) override {
        return inner_.HidD_GetSerialNumberString(device, buffer, bufferLength);
    }
    device::Result HidD_GetManufacturerString(device::Handle device, void* buffer,
                                              std::uint32_t bufferLength) override {
        return inner_.HidD_GetManufacturerString(device, buffer, bufferLength);
    }
    device::Result HidD_GetProductString(device::Handle device, void* buffer, std::uint32_t bufferLength) override {
        return inner_.HidD_GetProductString(device, buffer, bufferLength);
    }
    device::Result HidD_GetPreparsedData(device::Handle device, device::PreparsedHandle& preparsed) override;
    device::Result HidP_GetCaps(device::PreparsedHandle preparsed, device::HidCaps& caps) override {
        return inner_.HidP_GetCaps(preparsed, caps);
    }
    device::Result HidD_FreePreparsedData(device::PreparsedHandle preparsed) override;
    device::Handle CreateEventA(const device::SecurityRecord* security, bool manualReset, bool initialState,
                                const char* name) override;
    device::Result HidD_SetFeature(device::Handle device, void* report, std::uint32_t reportLength) override {
        return inner_.HidD_SetFeature(device, report, reportLength);
    }
    device::Result HidD_GetFeature(device::Handle device, void* report, std::uint32_t reportLength) override {
        return inner_.HidD_GetFeature(device, report, reportLength);
    }
    device::Result ReadFile(device::Handle device, void* buffer, std::uint32_t bytesToRead, std::uint32_t* bytesRead,
                            device::OverlappedRecord* overlapped) override {
        // An overlapped read may fill the buffer after this call has returned, so the caller's own
        // pointers are passed on, not local copies.
        return inner_.ReadFile(device, buffer, bytesToRead, bytesRead, overlapped);
    }
    // The wrapper has no error state of its own. Each override makes exactly one call on the
    // wrapped platform, so the error found there belongs to the call the caller just made.
    std::uint32_t GetLastError() const override { return inner_.GetLastError(); }
    std::string LastErrorText() const override { return inner_.LastErrorText(); }
    bool DeviceNotifications() const override { return inner_.DeviceNotifications(); }
    std::uint64_t DeviceChanges() override { return inner_.DeviceChanges(); }
    // The handler is called by the wrapped platform, not from here; device calls it makes are
    // booked only if they go through this object.
    void SetDeviceChangeHandler(std::function<void()> handler) override {
        inner_.SetDeviceChangeHandler(std::move(handler));
    }

private:
    device::HidPlatform& inner_;
    std::vector<Opened> opens_;
    std::size_t failedOpens_ = 0;
    // A count for each value, not a list of handles: opened, closed and opened again, one value
    // goes 1, 0, 1.
    std::map<device::Handle, int> live_;  // a handle value comes back once it is closed
    // For sets and preparsed data only the number outstanding is known, not which ones they are.
    std::size_t liveSets_ = 0;
    std::size_t livePreparsed_ = 0;
    std::size_t eventsMade_ = 0;
    std::size_t indexedStringQueries_ = 0;
    // Copies taken at the time of each query, so later changes to the caller's record do not show
    // here.
    std::vector<device::HidAttributes> attributes_;
};

}  // namespace zaprix::test
