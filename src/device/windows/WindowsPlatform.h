#pragma once
// The Windows HID platform: hid.dll, setupapi.dll and kernel32, called through the
// system's own headers, with our records translated to the system's and back.
//
// Windows leaves a call on a handle, device-information set, interface record or
// preparsed data that is not a live one of the caller's undefined: setupapi and
// hid.dll dereference them. This backend keeps the books on everything it hands out
// and fails a call on anything else before it reaches the system.

#include "device/HidPlatform.h"
#include "device/windows/OverlappedReader.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace zaprix::device::win {

class WindowsPlatform final : public HidPlatform {
public:
    WindowsPlatform();
    ~WindowsPlatform() override;
    WindowsPlatform(const WindowsPlatform&) = delete;
    WindowsPlatform& operator=(const WindowsPlatform&) = delete;

    std::uint32_t InterfaceRecordSize() const override;
    std::uint32_t DetailRecordSize() const override;
    std::uint32_t SecurityRecordSize() const override;

    void HidD_GetHidGuid(ClassGuid& hidGuid) override;
    Handle SetupDiGetClassDevsA(const ClassGuid& classGuid, std::uint32_t flags) override;
    Result SetupDiEnumDeviceInterfaces(Handle deviceInfoSet, const ClassGuid& classGuid, std::uint32_t memberIndex,
                                       InterfaceRecord& interfaceData) override;
    Result SetupDiGetDeviceInterfaceDetailA(Handle deviceInfoSet, const InterfaceRecord& interfaceData,
                                            std::uint8_t* detail, std::uint32_t detailSize,
                                            std::uint32_t* requiredSize) override;
    Result SetupDiDestroyDeviceInfoList(Handle deviceInfoSet) override;
    Handle CreateFileA(const std::string& path, std::uint32_t desiredAccess, std::uint32_t shareMode,
                       const SecurityRecord* security, std::uint32_t creationDisposition,
                       std::uint32_t flags) override;
    Result CloseHandle(Handle handle) override;
    Result HidD_GetAttributes(Handle device, HidAttributes& attributes) override;
    Result HidD_GetIndexedString(Handle device, std::uint32_t stringIndex, void* buffer,
                                 std::uint32_t bufferLength) override;
    Result HidD_GetSerialNumberString(Handle device, void* buffer, std::uint32_t bufferLength) override;
    Result HidD_GetManufacturerString(Handle device, void* buffer, std::uint32_t bufferLength) override;
    Result HidD_GetProductString(Handle device, void* buffer, std::uint32_t bufferLength) override;
    Result HidD_GetPreparsedData(Handle device, PreparsedHandle& preparsed) override;
    Result HidP_GetCaps(PreparsedHandle preparsed, HidCaps& caps) override;
    Result HidD_FreePreparsedData(PreparsedHandle preparsed) override;
    Handle CreateEventA(const SecurityRecord* security, bool manualReset, bool initialState,
                        const char* name) override;
    Result HidD_SetFeature(Handle device, void* report, std::uint32_t reportLength) override;
    Result HidD_GetFeature(Handle device, void* report, std::uint32_t reportLength) override;
    Result ReadFile(Handle device, void* buffer, std::uint32_t bytesToRead, std::uint32_t* bytesRead,
                    OverlappedRecord* overlapped) override;
    // Kept per platform rather than read from the thread: calls in between (closing,
    // other I/O, the toolkit's own) would overwrite the system's own. Taken the
    // moment a call fails.
    std::uint32_t GetLastError() const override { return lastError_; }
    std::string LastErrorText() const override;

    // Arrivals and removals of HID interfaces come as WM_DEVICECHANGE to a message-only
    // window of the thread that made the platform; reading the count delivers them.
    bool DeviceNotifications() const override { return notification_ != nullptr; }
    std::uint64_t DeviceChanges() override;
    // Called from the window's procedure at each arrival or removal, while the message
    // is delivered: by the toolkit's loop, or by DeviceChanges itself.
    void SetDeviceChangeHandler(std::function<void()> handler) override { word_.handler = std::move(handler); }
    static constexpr char NotificationWindowClass[] = "ZaprixHidNotifications";

private:
    struct OpenFile {
        bool overlapped = false;
        std::unique_ptr<OverlappedReader> reader;  // made at the first read
    };
    // The interface tokens (the system's Reserved words) each live set handed out.
    using InterfaceTokens = std::set<std::uintptr_t>;

    [[nodiscard]] bool IsOpenFile(Handle handle) const;
    void Begin() { lastError_ = 0; }
    Result Fail(std::uint32_t code);
    Result FailWithSystemError();
    // 1 for ERROR_SUCCESS, else the failure of that code.
    Result Outcome(std::uint32_t code);

    std::map<Handle, OpenFile> files_;
    std::set<Handle> events_;
    std::map<Handle, InterfaceTokens> sets_;
    std::set<PreparsedHandle> preparsed_;
    std::uint32_t lastError_ = 0;
    void* window_ = nullptr;        // HWND
    void* notification_ = nullptr;  // HDEVNOTIFY
public:
    // What the notification window's procedure reaches through the window's user data.
    struct Word {
        std::uint64_t changes = 0;
        std::function<void()> handler;
    };

private:
    Word word_;
};

}  // namespace zaprix::device::win
