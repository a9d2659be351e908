#pragma once
// The simulated platform's record of the calls made on it, in order, with what each
// was handed and gave back.

#include "device/HidPlatform.h"

#include <cstddef>
#include <cstdint>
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

class CallLog {
public:
    // Counts the call and gives its record, to be filled in as the call goes on.
    CallRecord& Record(Op op, Handle handle, DeviceId device);

    [[nodiscard]] const std::vector<CallRecord>& Calls() const { return calls_; }
    [[nodiscard]] std::vector<CallRecord> CallsOf(Op op) const;
    [[nodiscard]] std::size_t CountOf(Op op) const;
    // Calls since the last Clear, recorded or not.
    [[nodiscard]] std::uint64_t CallCount() const { return sequence_; }
    void Clear();
    void SetRecording(bool on) { recording_ = on; }

private:
    std::vector<CallRecord> calls_;
    bool recording_ = true;
    CallRecord scratch_;  // where an unrecorded call's details go
    std::uint64_t sequence_ = 0;
};

}  // namespace zaprix::device::sim
