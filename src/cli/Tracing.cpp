/*
 * Forwards each platform call to the wrapped platform and logs the ones that failed. The methods
 * follow one pattern: make the inner call, keep its result, decide from that result whether it
 * failed, and return it through Report. What counts as failure differs: InvalidHandle where a
 * handle is returned, zero where a result is, with exceptions for failures that are part of normal
 * use. The caller gets the same value it would have had from the inner platform.
 */
#include "cli/Tracing.h"

#include <sstream>

namespace zaprix::cli {

namespace {

// Names an open device or list in the log. The number is what ties a failure to other log lines
// about the same handle.
std::string HandleText(device::Handle handle) {
    std::ostringstream text;
    text << "handle 0x" << std::hex << handle;
    return text.str();
}

}  // namespace

// Returns the result untouched, so a method can end on this call whether or not it logs. The
// caller decides what failure means, because a zero result is not a failure everywhere. The
// system's text is added only when there is one: the line reads "zaprix: CloseHandle (SUBJECT)
// failed: WHY", or stops after "failed". The subject is built by the caller on success too.
template <class T>
T TracingPlatform::Report(T result, bool failed, const char* call, const std::string& subject) {
    if (failed) {
        log_ << "zaprix: " << call << " (" << subject << ") failed";
        if (const std::string why = inner_.LastErrorText(); !why.empty()) log_ << ": " << why;
        log_ << '\n';
    }
    return result;
}

// Failure is InvalidHandle, not zero, as for the other calls that return a handle.
device::Handle TracingPlatform::SetupDiGetClassDevsA(const device::ClassGuid& classGuid, std::uint32_t flags) {
    const auto set = inner_.SetupDiGetClassDevsA(classGuid, flags);
    return Report(set, set == device::InvalidHandle, "SetupDiGetClassDevsA", "the HID interfaces");
}

// A step that fails for another reason than the end of the list goes unlogged as well, since the
// result is not looked at here.
device::Result TracingPlatform::SetupDiEnumDeviceInterfaces(device::Handle deviceInfoSet,
                                                            const device::ClassGuid& classGuid,
                                                            std::uint32_t memberIndex,
                                                            device::InterfaceRecord& interfaceData) {
    // Every walk ends on a failed step: that is how the list says it has no more.
    return inner_.SetupDiEnumDeviceInterfaces(deviceInfoSet, classGuid, memberIndex, interfaceData);
}

// A null detail marks the size query. With a buffer given, a zero result is a real failure and is
// logged.
device::Result TracingPlatform::SetupDiGetDeviceInterfaceDetailA(device::Handle deviceInfoSet,
                                                                 const device::InterfaceRecord& interfaceData,
                                                                 std::uint8_t* detail, std::uint32_t detailSize,
                                                                 std::uint32_t* requiredSize) {
    const auto result =
        inner_.SetupDiGetDeviceInterfaceDetailA(deviceInfoSet, interfaceData, detail, detailSize, requiredSize);
    // The size query fails by design.
    return Report(result, result == 0 && detail != nullptr, "SetupDiGetDeviceInterfaceDetailA", "a device path");
}

// The handle is used only as a number for the log once the list has been destroyed.
device::Result TracingPlatform::SetupDiDestroyDeviceInfoList(device::Handle deviceInfoSet) {
    const auto result = inner_.SetupDiDestroyDeviceInfoList(deviceInfoSet);
    return Report(result, result == 0, "SetupDiDestroyDeviceInfoList", HandleText(deviceInfoSet));
}

// A failed open leaves no handle to name, so the log line carries the path instead. It is also the
// line that tells which of several interfaces could not be opened.
device::Handle TracingPlatform::CreateFileA(const std::string& path, std::uint32_t desiredAccess,
                                            std::uint32_t shareMode, const device::SecurityRecord* security,
                                            std::uint32_t creationDisposition, std::uint32_t flags) {
    const auto handle = inner_.CreateFileA(path, desiredAccess, shareMode, security, creationDisposition, flags);
    return Report(handle, handle == device::InvalidHandle, "CreateFileA", path);
}

// The inner call comes first, so the log speaks of a close that was already tried; the handle must
// not be passed on to the platform again from here.
device::Result TracingPlatform::CloseHandle(device::Handle handle) {
    const auto result = inner_.CloseHandle(handle);
    return Report(result, result == 0, "CloseHandle", HandleText(handle));
}

device::Result TracingPlatform::HidD_GetAttributes(device::Handle device, device::HidAttributes& attributes) {
    const auto result = inner_.HidD_GetAttributes(device, attributes);
    return Report(result, result == 0, "HidD_GetAttributes", HandleText(device));
}

// The index joins the subject, as one handle can be asked for several strings: index 3 adds ",
// string 3" after the handle.
device::Result TracingPlatform::HidD_GetIndexedString(device::Handle device, std::uint32_t stringIndex, void* buffer,
                                                      std::uint32_t bufferLength) {
    const auto result = inner_.HidD_GetIndexedString(device, stringIndex, buffer, bufferLength);
    return Report(result, result == 0, "HidD_GetIndexedString",
                  HandleText(device) + ", string " + std::to_string(stringIndex));
}

device::Result TracingPlatform::HidD_GetSerialNumberString(device::Handle device, void* buffer,
                                                           std::uint32_t bufferLength) {
    const auto result = inner_.HidD_GetSerialNumberString(device, buffer, bufferLength);
    return Report(result, result == 0, "HidD_GetSerialNumberString", HandleText(device));
}

device::Result TracingPlatform::HidD_GetManufacturerString(device::Handle device, void* buffer,
                                                           std::uint32_t bufferLength) {
    const auto result = inner_.HidD_GetManufacturerString(device, buffer, bufferLength);
    return Report(result, result == 0, "HidD_GetManufacturerString", HandleText(device));
}

device::Result TracingPlatform::HidD_GetProductString(device::Handle device, void* buffer, std::uint32_t bufferLength) {
    const auto result = inner_.HidD_GetProductString(device, buffer, bufferLength);
    return Report(result, result == 0, "HidD_GetProductString", HandleText(device));
}

// The preparsed handle is filled by the inner platform, and the caller hands it back through
// HidP_GetCaps and HidD_FreePreparsedData. This call still has the device to name in the log;
// those two receive only the preparsed handle and use a fixed phrase.
device::Result TracingPlatform::HidD_GetPreparsedData(device::Handle device, device::PreparsedHandle& preparsed) {
    const auto result = inner_.HidD_GetPreparsedData(device, preparsed);
    return Report(result, result == 0, "HidD_GetPreparsedData", HandleText(device));
}

// Zero is taken as failure here too, the same rule as for the HidD calls.
device::Result TracingPlatform::HidP_GetCaps(device::PreparsedHandle preparsed, device::HidCaps& caps) {
    const auto result = inner_.HidP_GetCaps(preparsed, caps);
    return Report(result, result == 0, "HidP_GetCaps", "the report description");
}

device::Result TracingPlatform::HidD_FreePreparsedData(device::PreparsedHandle preparsed) {
    const auto result = inner_.HidD_FreePreparsedData(preparsed);
    return Report(result, result == 0, "HidD_FreePreparsedData", "the report description");
}

// Tested against InvalidHandle like an opened file, so an inner platform has to return that value
// for an event it could not create.
device::Handle TracingPlatform::CreateEventA(const device::SecurityRecord* security, bool manualReset,
                                             bool initialState, const char* name) {
    const auto event = inner_.CreateEventA(security, manualReset, initialState, name);
    return Report(event, event == device::InvalidHandle, "CreateEventA", "the read event");
}

// Only the handle reaches the log; the report's bytes and length do not.
device::Result TracingPlatform::HidD_SetFeature(device::Handle device, void* report, std::uint32_t reportLength) {
    const auto result = inner_.HidD_SetFeature(device, report, reportLength);
    return Report(result, result == 0, "HidD_SetFeature", HandleText(device));
}

device::Result TracingPlatform::HidD_GetFeature(device::Handle device, void* report, std::uint32_t reportLength) {
    const auto result = inner_.HidD_GetFeature(device, report, reportLength);
    return Report(result, result == 0, "HidD_GetFeature", HandleText(device));
}

device::Result TracingPlatform::ReadFile(device::Handle device, void* buffer, std::uint32_t bytesToRead,
                                         std::uint32_t* bytesRead, device::OverlappedRecord* overlapped) {
    // The error code is asked for only when the result is zero, and with no other inner call in
    // between that could replace it. Zero with IoPending means the read is under way, and the
    // caller still gets that zero and must look at the code itself.
    const auto result = inner_.ReadFile(device, buffer, bytesToRead, bytesRead, overlapped);
    // A read that finds nothing queued yet has not failed.
    return Report(result, result == 0 && inner_.GetLastError() != device::ErrorCode::IoPending, "ReadFile",
                  HandleText(device));
}

}  // namespace zaprix::cli
