#pragma once
// The operations of the operating system's HID class interface, device-interface
// enumeration and file I/O, by their Windows names, as the application uses them.
// Every caller goes through this class; the simulated, Linux and Windows backends
// implement it. Records are our own representation: each backend translates them to
// what its system expects.
//
// The error of a call is the platform's, not the thread's: every operation below
// (the Windows-named calls) clears GetLastError() and LastErrorText() on entry, and
// one that fails records its code and the system's words for it at the point of
// failure, before anything else can overwrite them. So both always describe the
// most recent call: after a success they are None and empty, and the error of an
// earlier interface never shows against a later one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace zaprix::device {

// An opaque machine word. A backend never hands out the same value for two live
// handles, and InvalidHandle is what every failed open, set or event creation gives.
using Handle = std::uintptr_t;
inline constexpr Handle InvalidHandle = ~Handle{0};

// Preparsed report description, held only while the capabilities are read.
using PreparsedHandle = std::uintptr_t;
inline constexpr PreparsedHandle NoPreparsedData = 0;

// Success results are 32-bit words: non-zero means success.
using Result = std::int32_t;

struct ClassGuid {
    std::array<std::uint8_t, 16> bytes{};
    friend bool operator==(const ClassGuid&, const ClassGuid&) = default;
};

struct InterfaceRecord {
    std::uint32_t cbSize = 0;
    ClassGuid InterfaceClassGuid{};
    std::uint32_t Flags = 0;
    std::uintptr_t Reserved = 0;  // the backend's own token for the interface
};

struct HidAttributes {
    std::uint32_t Size = 0;
    std::uint16_t VendorID = 0;
    std::uint16_t ProductID = 0;
    std::uint16_t VersionNumber = 0;
};

struct HidCaps {
    std::uint16_t Usage = 0;
    std::uint16_t UsagePage = 0;
    std::uint16_t InputReportByteLength = 0;
    std::uint16_t OutputReportByteLength = 0;
    std::uint16_t FeatureReportByteLength = 0;
};

struct OverlappedRecord {
    std::uintptr_t Internal = 0;
    std::uintptr_t InternalHigh = 0;
    std::uint32_t Offset = 0;
    std::uint32_t OffsetHigh = 0;
    Handle hEvent = InvalidHandle;
};

// What a platform knows of an interface of a set without opening it: what the system
// says of it before any open, and what an earlier query on the same device taught.
struct KnownInterface {
    std::uint16_t VendorID = 0;
    std::uint16_t ProductID = 0;
    // Whether the device's model-tag string was found: nothing until it has been asked.
    std::optional<bool> Tagged;
};

struct SecurityRecord {
    std::uint32_t nLength = 0;
    void* lpSecurityDescriptor = nullptr;
    bool bInheritHandle = false;
};

// Flag values, named apart from the system headers' macros so that a backend can
// include those headers too.
namespace Digcf {
inline constexpr std::uint32_t Present = 0x00000002;
inline constexpr std::uint32_t DeviceInterface = 0x00000010;
}  // namespace Digcf
namespace Access {
inline constexpr std::uint32_t GenericRead = 0x80000000u;
inline constexpr std::uint32_t GenericWrite = 0x40000000u;
}  // namespace Access
namespace Share {
inline constexpr std::uint32_t Read = 0x00000001;
inline constexpr std::uint32_t Write = 0x00000002;
}  // namespace Share
namespace Disposition {
inline constexpr std::uint32_t OpenExisting = 3;
}
namespace FileFlags {
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t Overlapped = 0x40000000u;
}  // namespace FileFlags
// What GetLastError gives after a failed call, by Windows' numbers on every backend:
// the Linux backend gives the number of the same meaning for its errno.
namespace ErrorCode {
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t FileNotFound = 2;
inline constexpr std::uint32_t AccessDenied = 5;
inline constexpr std::uint32_t InvalidHandle = 6;  // not a live handle of this platform's
inline constexpr std::uint32_t GeneralFailure = 31;
inline constexpr std::uint32_t NotSupported = 50;
inline constexpr std::uint32_t InvalidParameter = 87;
inline constexpr std::uint32_t InsufficientBuffer = 122;  // the size query's answer
inline constexpr std::uint32_t NoMoreItems = 259;          // the end of an interface list
inline constexpr std::uint32_t IoPending = 997;             // nothing queued yet; the device is still there
inline constexpr std::uint32_t DeviceNotConnected = 1167;  // the device is gone
inline constexpr std::uint32_t NotFound = 1168;             // the device has no such string or record
}  // namespace ErrorCode

class HidPlatform {
public:
    virtual ~HidPlatform() = default;

    // The sizes this platform expects in the records' size fields. Windows checks
    // them and rejects a record whose size field is not its own.
    [[nodiscard]] virtual std::uint32_t InterfaceRecordSize() const = 0;
    [[nodiscard]] virtual std::uint32_t DetailRecordSize() const = 0;
    [[nodiscard]] virtual std::uint32_t SecurityRecordSize() const = 0;

    virtual void HidD_GetHidGuid(ClassGuid& hidGuid) = 0;
    [[nodiscard]] virtual Handle SetupDiGetClassDevsA(const ClassGuid& classGuid, std::uint32_t flags) = 0;
    [[nodiscard]] virtual Result SetupDiEnumDeviceInterfaces(Handle deviceInfoSet, const ClassGuid& classGuid,
                                                             std::uint32_t memberIndex,
                                                             InterfaceRecord& interfaceData) = 0;
    // With no buffer and a size of 0, reports the required size and fails. With a
    // buffer whose first four bytes hold DetailRecordSize(), writes the device path
    // as a NUL-terminated string from byte 4 on.
    [[nodiscard]] virtual Result SetupDiGetDeviceInterfaceDetailA(Handle deviceInfoSet,
                                                                  const InterfaceRecord& interfaceData,
                                                                  std::uint8_t* detail, std::uint32_t detailSize,
                                                                  std::uint32_t* requiredSize) = 0;
    virtual Result SetupDiDestroyDeviceInfoList(Handle deviceInfoSet) = 0;

    [[nodiscard]] virtual Handle CreateFileA(const std::string& path, std::uint32_t desiredAccess,
                                             std::uint32_t shareMode, const SecurityRecord* security,
                                             std::uint32_t creationDisposition, std::uint32_t flags) = 0;
    // Closing InvalidHandle does nothing and fails.
    virtual Result CloseHandle(Handle handle) = 0;

    [[nodiscard]] virtual Result HidD_GetAttributes(Handle device, HidAttributes& attributes) = 0;
    // The string queries fill up to bufferLength bytes with UTF-16LE code units,
    // NUL-terminated when the terminator fits.
    [[nodiscard]] virtual Result HidD_GetIndexedString(Handle device, std::uint32_t stringIndex, void* buffer,
                                                       std::uint32_t bufferLength) = 0;
    [[nodiscard]] virtual Result HidD_GetSerialNumberString(Handle device, void* buffer,
                                                            std::uint32_t bufferLength) = 0;
    [[nodiscard]] virtual Result HidD_GetManufacturerString(Handle device, void* buffer,
                                                            std::uint32_t bufferLength) = 0;
    [[nodiscard]] virtual Result HidD_GetProductString(Handle device, void* buffer, std::uint32_t bufferLength) = 0;

    [[nodiscard]] virtual Result HidD_GetPreparsedData(Handle device, PreparsedHandle& preparsed) = 0;
    [[nodiscard]] virtual Result HidP_GetCaps(PreparsedHandle preparsed, HidCaps& caps) = 0;
    virtual Result HidD_FreePreparsedData(PreparsedHandle preparsed) = 0;

    [[nodiscard]] virtual Handle CreateEventA(const SecurityRecord* security, bool manualReset, bool initialState,
                                              const char* name) = 0;

    // Both are handed a buffer of at least reportLength bytes, report ID in byte 0.
    // After a successful get, the bytes past what the board sent are zero: a short
    // answer never leaves the buffer's earlier content looking like the board's.
    [[nodiscard]] virtual Result HidD_SetFeature(Handle device, void* report, std::uint32_t reportLength) = 0;
    [[nodiscard]] virtual Result HidD_GetFeature(Handle device, void* report, std::uint32_t reportLength) = 0;

    // A non-zero result means the read completed and bytesRead holds what it
    // delivered: whole input reports back to back, each with its report-ID byte.
    // A read that cannot complete at once gives zero, and GetLastError then tells
    // why: IoPending when nothing that fits is queued on a device still there, any
    // other code (DeviceNotConnected when it is gone) when the read failed. Of the
    // failures, only IoPending is no failure of the device.
    [[nodiscard]] virtual Result ReadFile(Handle device, void* buffer, std::uint32_t bytesToRead,
                                          std::uint32_t* bytesRead, OverlappedRecord* overlapped) = 0;
    // The code of the most recent call's failure; None when it succeeded.
    [[nodiscard]] virtual std::uint32_t GetLastError() const = 0;

    // Before an interface of the set is opened: what the platform already knows of it,
    // or nothing, and then it is opened and asked as usual.
    [[nodiscard]] virtual std::optional<KnownInterface> KnownInterfaceOf(Handle deviceInfoSet,
                                                                         const InterfaceRecord& interfaceData) {
        (void)deviceInfoSet, (void)interfaceData;
        return std::nullopt;
    }

    // Arrival and removal of HID interfaces, where the system tells of them. The count
    // goes up for every arrival or removal seen since the platform was made; reading it
    // never waits. A platform that is told nothing says false and its count stays 0.
    [[nodiscard]] virtual bool DeviceNotifications() const { return false; }
    [[nodiscard]] virtual std::uint64_t DeviceChanges() { return 0; }

    // How the word reaches a program that is not asking, so that nothing needs to run
    // while nothing happens. Where it comes on a descriptor (a socket), its number: the
    // event loop watches it and reads DeviceChanges once it is readable; elsewhere -1.
    [[nodiscard]] virtual int DeviceChangeDescriptor() const { return -1; }
    // Where it comes as a message that the thread's own dispatch delivers (or as a plug
    // of the simulator), the platform calls the handler from inside that delivery, which
    // may be inside a call of this platform: the handler only asks for a listing later,
    // it never lists or opens itself. An empty handler stops the calls.
    virtual void SetDeviceChangeHandler(std::function<void()> handler) { (void)handler; }

    // The system's own words for the most recent call's failure, for the command
    // line's diagnostics; empty when it succeeded, never empty when it failed.
    [[nodiscard]] virtual std::string LastErrorText() const = 0;

    static void RtlMoveMemory(void* destination, const void* source, std::size_t length) {
        std::memmove(destination, source, length);
    }
};

}  // namespace zaprix::device
