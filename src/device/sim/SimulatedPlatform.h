#pragma once
// A platform of simulated HID interfaces: boards and other devices that can be
// plugged and unplugged at run time, made to fail on any call, and watched. It keeps
// the books on every handle it gives out, so a handle left open, closed twice or used
// after close shows in its counters. The demo and the tests run on it alike.
//
// Each role is a part of its own: the machine of devices (SimMachine), the fault
// injector, the call log and the handle books; this class answers the platform's
// calls with them.

#include "device/HidPlatform.h"
#include "device/sim/CallLog.h"
#include "device/sim/FaultInjector.h"
#include "device/sim/HandleBooks.h"
#include "device/sim/SimMachine.h"
#include "device/sim/SimulatedBoard.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zaprix::device::sim {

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
    [[nodiscard]] bool IsPlugged(DeviceId device) const { return machine_.At(device).plugged; }
    [[nodiscard]] SimInterface& Interface(DeviceId device) { return machine_.At(device).desc; }
    [[nodiscard]] SimulatedBoard& Board(DeviceId device) { return *Interface(device).board; }
    [[nodiscard]] std::string PathOf(DeviceId device) const { return machine_.At(device).path; }
    [[nodiscard]] std::size_t DeviceCount() const { return machine_.DeviceCount(); }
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
    [[nodiscard]] const std::vector<CallRecord>& Calls() const { return log_.Calls(); }
    [[nodiscard]] std::vector<CallRecord> CallsOf(Op op) const { return log_.CallsOf(op); }
    [[nodiscard]] std::size_t CountOf(Op op) const { return log_.CountOf(op); }
    [[nodiscard]] std::uint64_t CallCount() const { return log_.CallCount(); }
    void ClearCalls();
    // The call log grows with every call; a long run (the demo) turns it off. Calls
    // are still counted, so failures by call number keep working.
    void SetRecording(bool on) { log_.SetRecording(on); }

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
    [[nodiscard]] std::size_t DoubleCloses() const { return books_.doubleCloses; }
    [[nodiscard]] std::size_t UsesAfterClose() const { return books_.usesAfterClose; }
    [[nodiscard]] std::size_t UnknownHandleUses() const { return books_.unknownHandleUses; }
    [[nodiscard]] std::size_t PreparsedMisuses() const { return books_.preparsedMisuses; }
    [[nodiscard]] std::size_t RecordSizeErrors() const { return books_.recordSizeErrors; }
    [[nodiscard]] std::size_t Misuses() const {
        return books_.doubleCloses + books_.usesAfterClose + books_.unknownHandleUses + books_.preparsedMisuses +
               books_.recordSizeErrors;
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
    std::uint64_t DeviceChanges() override { return notifications_ ? machine_.Changes() : 0; }
    // Called at each plug, unplug and replug while notifications are on.
    void SetDeviceChangeHandler(std::function<void()> handler) override { changeHandler_ = std::move(handler); }
    // "Permission denied" for a node the user may not open, "failed on command" for
    // an injected failure, the simulated system's words for any other failure.
    std::string LastErrorText() const override { return lastErrorText_; }

private:
    using Kind = HandleBooks::Kind;
    using Device = SimMachine::Device;

    // Counts the call, clears the error and gives the call's record.
    CallRecord& Record(Op op, Handle handle, DeviceId device);
    // Records the failure of the call under way, with the simulated system's words.
    Result Fail(std::uint32_t code);
    Result FailOn(Handle handle);
    // The one place a call fails on command: marks it and records the error.
    bool Injected(CallRecord& call);
    // An arrival or a removal happened on the machine since `before` was its count.
    void Tell(std::uint64_t before);
    // The open file handle's device, or nullptr after counting the misuse.
    Device* DeviceFor(Handle handle);
    Result StringQuery(Op op, Handle handle, const std::optional<std::u16string> SimInterface::*field,
                       void* buffer, std::uint32_t bufferLength);

    SimMachine machine_;
    FaultInjector faults_;
    CallLog log_;
    HandleBooks books_;
    bool notifications_ = true;
    std::function<void()> changeHandler_;
    std::uint32_t lastError_ = ErrorCode::None;
    std::string lastErrorText_;
};

}  // namespace zaprix::device::sim
