#pragma once
// A platform of simulated HID interfaces: boards and other devices that can be
// plugged and unplugged at run time, made to fail on any call, and watched. It keeps
// the books on every handle it gives out, so a handle left open, closed twice or used
// after close shows in its counters. The demo and the tests run on it alike.

#include "device/HidPlatform.h"
#include "device/sim/SimulatedBoard.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zaprix::device::sim {

enum class Op {
    HidD_GetHidGuid,
    SetupDiGetClassDevsA,
    SetupDiEnumDeviceInterfaces,
    SetupDiGetDeviceInterfaceDetailA,
    SetupDiDestroyDeviceInfoList,
    CreateFileA,
    CloseHandle,
    HidD_GetAttributes,
    HidD_GetIndexedString,
    HidD_GetSerialNumberString,
    HidD_GetManufacturerString,
    HidD_GetProductString,
    HidD_GetPreparsedData,
    HidP_GetCaps,
    HidD_FreePreparsedData,
    CreateEventA,
    HidD_SetFeature,
    HidD_GetFeature,
    ReadFile,
};
[[nodiscard]] const char* OpName(Op op);

using DeviceId = int;
inline constexpr DeviceId NoDevice = -1;

// How the system shows one of an interface's nodes to the user. An open of a node the
// user may not open fails with the system's permission error.
struct SimNode {
    std::string owner = "root";
    std::string group = "root";
    std::uint32_t mode = 0660;
    bool userMayOpen = true;
};

// A HID interface as the system shows it. A string that is absent makes its query
// fail; a present one is raw UTF-16 code units, copied as they are (no terminator is
// added when the string fills the caller's buffer).
struct SimInterface {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t versionNumber = 0;
    std::optional<std::u16string> indexedString42;
    std::optional<std::u16string> serialNumber;
    std::optional<std::u16string> manufacturer;
    std::optional<std::u16string> product;
    std::uint16_t inputReportByteLength = 0;
    std::uint16_t featureReportByteLength = 0;
    // The board's side of the protocol; none for devices that are not boards.
    std::shared_ptr<SimulatedBoard> board;
    // The HID node, and the USB device node that the model-tag query goes through
    // where the system has one: a tag query the user may not make fails as denied.
    SimNode node;
    std::optional<SimNode> usbNode;
};

// A board as it ships: tagged, in range A, firmware 1.10, the lengths of its reports.
[[nodiscard]] SimInterface MakeBoard(std::u16string serial);
// Some other HID device: a mouse of another vendor.
[[nodiscard]] SimInterface MakeMouse();

struct CallRecord {
    std::uint64_t sequence = 0;  // 1 for the first call since the last ClearCalls
    Op op{};
    Handle handle = InvalidHandle;
    DeviceId device = NoDevice;
    std::uint32_t length = 0;
    std::uint32_t flags = 0;
    std::vector<std::uint8_t> data;  // feature reports sent or received, bytes read
    Result result = 0;
    bool injected = false;  // failed on command
};

class SimulatedPlatform : public HidPlatform {
public:
    SimulatedPlatform();
    ~SimulatedPlatform() override;

    // --- the machine ---
    // Appends an interface; enumeration lists present interfaces in plug order.
    DeviceId Plug(SimInterface device);
    // The interface disappears: enumeration no longer lists it, opens of its path
    // fail, and every call on a handle already open to it fails, closing excepted.
    void Unplug(DeviceId device);
    // The same interface, with its board and its path, comes back at its place.
    void Replug(DeviceId device);
    [[nodiscard]] bool IsPlugged(DeviceId device) const;
    [[nodiscard]] SimInterface& Interface(DeviceId device);
    [[nodiscard]] SimulatedBoard& Board(DeviceId device);
    [[nodiscard]] std::string PathOf(DeviceId device) const;
    [[nodiscard]] std::size_t DeviceCount() const { return devices_.size(); }
    // Plug, unplug and replug are told as arrivals and removals, unless turned off:
    // then the platform is one that tells nothing.
    void SetNotifications(bool on) { notifications_ = on; }

    // --- failures on command ---
    // `device` narrows a rule to calls on that interface (through its path or a handle).
    void FailAlways(Op op, DeviceId device = NoDevice);
    void FailNext(Op op, int count = 1, DeviceId device = NoDevice);
    // The n-th call from now (1 = the next), whatever it is, fails.
    void FailCallNumber(std::uint64_t n);
    void ClearFailures();

    // --- observation ---
    [[nodiscard]] const std::vector<CallRecord>& Calls() const { return calls_; }
    [[nodiscard]] std::vector<CallRecord> CallsOf(Op op) const;
    [[nodiscard]] std::size_t CountOf(Op op) const;
    [[nodiscard]] std::uint64_t CallCount() const { return sequence_; }
    void ClearCalls();
    // The call log grows with every call; a long run (the demo) turns it off. Calls
    // are still counted, so failures by call number keep working.
    void SetRecording(bool on) { recording_ = on; }

    // --- the books on handles ---
    [[nodiscard]] std::size_t OpenDeviceHandleCount() const;
    [[nodiscard]] std::vector<Handle> OpenDeviceHandles() const;
    [[nodiscard]] std::size_t OpenSetCount() const;
    [[nodiscard]] std::size_t EventCount() const;
    [[nodiscard]] std::size_t LivePreparsedCount() const;
    [[nodiscard]] bool IsOpen(Handle handle) const;
    [[nodiscard]] bool IsOverlapped(Handle handle) const;
    [[nodiscard]] DeviceId DeviceOf(Handle handle) const;
    // Misuse: each of these is a fault of the caller and should stay 0.
    [[nodiscard]] std::size_t DoubleCloses() const { return doubleCloses_; }
    [[nodiscard]] std::size_t UsesAfterClose() const { return usesAfterClose_; }
    [[nodiscard]] std::size_t UnknownHandleUses() const { return unknownHandleUses_; }
    [[nodiscard]] std::size_t PreparsedMisuses() const { return preparsedMisuses_; }
    [[nodiscard]] std::size_t RecordSizeErrors() const { return recordSizeErrors_; }
    [[nodiscard]] std::size_t Misuses() const {
        return doubleCloses_ + usesAfterClose_ + unknownHandleUses_ + preparsedMisuses_ + recordSizeErrors_;
    }

    // --- HidPlatform ---
    std::uint32_t InterfaceRecordSize() const override { return 28; }
    std::uint32_t DetailRecordSize() const override { return 5; }
    std::uint32_t SecurityRecordSize() const override { return 12; }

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
    std::uint32_t GetLastError() const override { return lastError_; }
    bool DeviceNotifications() const override { return notifications_; }
    std::uint64_t DeviceChanges() override { return notifications_ ? changes_ : 0; }
    // "Permission denied" for a node the user may not open, "failed on command" for
    // an injected failure, the simulated system's words for any other failure.
    std::string LastErrorText() const override { return lastErrorText_; }

private:
    enum class Kind { File, Set, Event };
    struct HandleEntry {
        Kind kind = Kind::File;
        DeviceId device = NoDevice;
        bool overlapped = false;
        bool open = true;
        std::vector<DeviceId> snapshot;  // a set's interfaces, as present when it was made
    };
    struct Device {
        SimInterface desc;
        std::string path;
        bool plugged = true;
    };
    struct FailureRule {
        Op op{};
        DeviceId device = NoDevice;
        int remaining = -1;  // -1: every time
    };

    CallRecord& Record(Op op, Handle handle, DeviceId device);
    bool ShouldFail(Op op, DeviceId device);
    // Records the failure of the call under way, with the simulated system's words.
    Result Fail(std::uint32_t code);
    Result FailOn(Handle handle);
    // The call fails on command: marks it and records the error.
    bool Injected(CallRecord& call);
    Handle NewHandle(HandleEntry entry);
    void Retire(Handle handle);
    // The open file handle's device, or nullptr after counting the misuse.
    Device* DeviceFor(Handle handle);
    Result StringQuery(Op op, Handle handle, const std::optional<std::u16string> SimInterface::*field,
                       void* buffer, std::uint32_t bufferLength);

    std::vector<Device> devices_;
    std::unordered_map<std::string, DeviceId> byPath_;  // an open finds its device at once
    bool notifications_ = true;
    std::uint64_t changes_ = 0;
    static constexpr std::size_t RememberedClosedHandles = 4096;
    std::map<Handle, HandleEntry> handles_;
    std::deque<Handle> retired_;
    std::map<PreparsedHandle, bool> preparsed_;  // live or freed
    std::map<PreparsedHandle, DeviceId> preparsedDevice_;
    std::vector<FailureRule> rules_;
    std::vector<std::uint64_t> failingCalls_;
    std::vector<CallRecord> calls_;
    bool recording_ = true;
    std::string lastErrorText_;
    CallRecord scratch_;  // where an unrecorded call's details go
    std::uint64_t sequence_ = 0;
    std::uint32_t lastError_ = ErrorCode::None;
    Handle nextHandle_ = 0x1000;
    PreparsedHandle nextPreparsed_ = 0x70000;
    std::size_t doubleCloses_ = 0;
    std::size_t usesAfterClose_ = 0;
    std::size_t unknownHandleUses_ = 0;
    std::size_t preparsedMisuses_ = 0;
    std::size_t recordSizeErrors_ = 0;
};

}  // namespace zaprix::device::sim
