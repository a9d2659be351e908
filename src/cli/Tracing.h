/*
 * Wraps one device::HidPlatform in another, so code written against the interface can run with or
 * without the log. Calls answered in this header go straight to the inner platform; those defined
 * in Tracing.cpp end in Report, apart from the walk over the interface list. The wrapper has no
 * state beyond its two references: handles, error codes and the change handler all live in the
 * inner platform.
 */
#pragma once
// The platform as -v shows it: every call passes through to the real one, and each
// that fails is reported with the system's own words for why. The two failures that
// every enumeration makes on purpose (the size query of a device path, the end of the
// interface list) are not reported, nor a read that finds nothing queued yet.

#include "device/HidPlatform.h"

#include <ostream>
#include <utility>

namespace zaprix::cli {

// A log line is added beside the return value and replaces nothing: callers have to handle each
// failure just as they would without the wrapper. A method added to HidPlatform needs a forward
// here as well.
class TracingPlatform final : public device::HidPlatform {
public:
    // Both references are kept, so the platform and the stream have to outlive this object.
    TracingPlatform(device::HidPlatform& inner, std::ostream& log) : inner_(inner), log_(log) {}

    // The records themselves are handed on to the inner platform, so their sizes have to be its
    // sizes too.
    std::uint32_t InterfaceRecordSize() const override { return inner_.InterfaceRecordSize(); }
    std::uint32_t DetailRecordSize() const override { return inner_.DetailRecordSize(); }
    std::uint32_t SecurityRecordSize() const override { return inner_.SecurityRecordSize(); }

    // Returns nothing that could tell of a failure, so there is nothing to report.
    void HidD_GetHidGuid(device::ClassGuid& hidGuid) override { inner_.HidD_GetHidGuid(hidGuid); }
    device::Handle SetupDiGetClassDevsA(const device::ClassGuid& classGuid, std::uint32_t flags) override;
    device::Result SetupDiEnumDeviceInterfaces(device::Handle deviceInfoSet, const device::ClassGuid& classGuid,
                                               std::uint32_t memberIndex,
                                               device::InterfaceRecord& interfaceData) override;
    device::Result SetupDiGetDeviceInterfaceDetailA(device::Handle deviceInfoSet,
                                                    const device::InterfaceRecord& interfaceData, std::uint8_t* detail,
                                                    std::uint32_t detailSize, std::uint32_t* requiredSize) override;
    device::Result SetupDiDestroyDeviceInfoList(device::Handle deviceInfoSet) override;
    device::Handle CreateFileA(const std::string& path, std::uint32_t desiredAccess, std::uint32_t shareMode,
                               const device::SecurityRecord* security, std::uint32_t creationDisposition,
                               std::uint32_t flags) override;
    device::Result CloseHandle(device::Handle handle) override;
    device::Result HidD_GetAttributes(device::Handle device, device::HidAttributes& attributes) override;
    device::Result HidD_GetIndexedString(device::Handle device, std::uint32_t stringIndex, void* buffer,
                                         std::uint32_t bufferLength) override;
    device::Result HidD_GetSerialNumberString(device::Handle device, void* buffer, std::uint32_t bufferLength) override;
    device::Result HidD_GetManufacturerString(device::Handle device, void* buffer, std::uint32_t bufferLength) override;
    device::Result HidD_GetProductString(device::Handle device, void* buffer, std::uint32_t bufferLength) override;
    device::Result HidD_GetPreparsedData(device::Handle device, device::PreparsedHandle& preparsed) override;
    device::Result HidP_GetCaps(device::PreparsedHandle preparsed, device::HidCaps& caps) override;
    device::Result HidD_FreePreparsedData(device::PreparsedHandle preparsed) override;
    device::Handle CreateEventA(const device::SecurityRecord* security, bool manualReset, bool initialState,
                                const char* name) override;
    device::Result HidD_SetFeature(device::Handle device, void* report, std::uint32_t reportLength) override;
    device::Result HidD_GetFeature(device::Handle device, void* report, std::uint32_t reportLength) override;
    device::Result ReadFile(device::Handle device, void* buffer, std::uint32_t bytesToRead, std::uint32_t* bytesRead,
                            device::OverlappedRecord* overlapped) override;
    // The code is the inner platform's at the moment of asking. After a logged failure, Report has
    // already asked that platform for its error text by then.
    std::uint32_t GetLastError() const override { return inner_.GetLastError(); }
    // An empty answer is passed on without a log line.
    std::optional<device::KnownInterface> KnownInterfaceOf(device::Handle deviceInfoSet,
                                                           const device::InterfaceRecord& interfaceData) override {
        return inner_.KnownInterfaceOf(deviceInfoSet, interfaceData);
    }
    bool DeviceNotifications() const override { return inner_.DeviceNotifications(); }
    std::uint64_t DeviceChanges() override { return inner_.DeviceChanges(); }
    int DeviceChangeDescriptor() const override { return inner_.DeviceChangeDescriptor(); }
    // The handler is moved into the inner platform, which calls it directly; this object takes no
    // part in a notification.
    void SetDeviceChangeHandler(std::function<void()> handler) override {
        inner_.SetDeviceChangeHandler(std::move(handler));
    }
    std::string LastErrorText() const override { return inner_.LastErrorText(); }

private:
    // Defined in Tracing.cpp, which works because its callers are all there. A call from an inline
    // method in this header would leave other source files without a definition to link. T is
    // deduced from the result, a handle or a device::Result.
    template <class T>
    T Report(T result, bool failed, const char* call, const std::string& subject);

    // Not owned. Being a reference, it ties the wrapper to one platform for life and rules out
    // assignment.
    device::HidPlatform& inner_;
    std::ostream& log_;
};

}  // namespace zaprix::cli
