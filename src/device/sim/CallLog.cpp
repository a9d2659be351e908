/*
 * Numbers each call made on the simulated platform and, while recording is on, keeps its details
 * for later queries. Record hands out an entry that the caller completes afterwards. The number
 * advances even with recording off, so CallCount may exceed what Calls, CallsOf and CountOf can
 * see.
 */
#include "device/sim/CallLog.h"

#include <algorithm>
#include <iterator>

namespace zaprix::device::sim {

const char* OpName(Op op) {
    switch (op) {
    case Op::HidD_GetHidGuid: return "HidD_GetHidGuid";
    case Op::SetupDiGetClassDevsA: return "SetupDiGetClassDevsA";
    case Op::SetupDiEnumDeviceInterfaces: return "SetupDiEnumDeviceInterfaces";
    case Op::SetupDiGetDeviceInterfaceDetailA: return "SetupDiGetDeviceInterfaceDetailA";
    case Op::SetupDiDestroyDeviceInfoList: return "SetupDiDestroyDeviceInfoList";
    case Op::CreateFileA: return "CreateFileA";
    case Op::CloseHandle: return "CloseHandle";
    case Op::HidD_GetAttributes: return "HidD_GetAttributes";
    case Op::HidD_GetIndexedString: return "HidD_GetIndexedString";
    case Op::HidD_GetSerialNumberString: return "HidD_GetSerialNumberString";
    case Op::HidD_GetManufacturerString: return "HidD_GetManufacturerString";
    case Op::HidD_GetProductString: return "HidD_GetProductString";
    case Op::HidD_GetPreparsedData: return "HidD_GetPreparsedData";
    case Op::HidP_GetCaps: return "HidP_GetCaps";
    case Op::HidD_FreePreparsedData: return "HidD_FreePreparsedData";
    case Op::CreateEventA: return "CreateEventA";
    case Op::HidD_SetFeature: return "HidD_SetFeature";
    case Op::HidD_GetFeature: return "HidD_GetFeature";
    case Op::ReadFile: return "ReadFile";
    }
    // Reached only by a value outside the enum; with no default case, compilers can warn when a
    // new Op lacks a name.
    return "?";
}

// Use the reference only until the next Record or Clear: growing the vector may move its entries,
// and an unrecorded call overwrites the shared scratch record.
CallRecord& CallLog::Record(Op op, Handle handle, DeviceId device) {
    ++sequence_;
    CallRecord record;
    record.sequence = sequence_;
    record.op = op;
    record.handle = handle;
    record.device = device;
    if (!recording_) {
        scratch_ = std::move(record);
        return scratch_;
    }
    calls_.push_back(std::move(record));
    return calls_.back();
}

std::vector<CallRecord> CallLog::CallsOf(Op op) const {
    std::vector<CallRecord> out;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
                 [op](const CallRecord& c) { return c.op == op; });
    return out;
}

std::size_t CallLog::CountOf(Op op) const {
    return static_cast<std::size_t>(
        std::count_if(calls_.begin(), calls_.end(), [op](const CallRecord& c) { return c.op == op; }));
}

// The next call is number 1 again; whether recording is on stays as it was.
void CallLog::Clear() {
    calls_.clear();
    sequence_ = 0;
}

}  // namespace zaprix::device::sim
