#include "device/sim/SimulatedPlatform.h"

#include "device/ErrorText.h"

#include <algorithm>
#include <cstring>

namespace zaprix::device::sim {

namespace {

// The HID interface class, {4D1E55B2-F16F-11CF-88CB-001111000030}, in its byte layout.
constexpr ClassGuid HidClass{{0xB2, 0x55, 0x1E, 0x4D, 0x6F, 0xF1, 0xCF, 0x11, 0x88, 0xCB, 0x00, 0x11, 0x11, 0x00,
                              0x00, 0x30}};

constexpr const char* InjectedError = "failed on command";

std::uint32_t CopyString(const std::u16string& text, void* buffer, std::uint32_t bufferLength) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t written = 0;
    for (std::size_t i = 0; i <= text.size() && written + 2 <= bufferLength; ++i) {
        const char16_t unit = i < text.size() ? text[i] : u'\0';
        out[written++] = static_cast<std::uint8_t>(unit & 0xFF);
        out[written++] = static_cast<std::uint8_t>(unit >> 8);
    }
    return written;
}

}  // namespace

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
    return "?";
}

SimInterface MakeBoard(std::u16string serial) {
    SimInterface board;
    board.vendorId = 0x5E3A;
    board.productId = 4416;
    board.versionNumber = 0x0110;
    board.indexedString42 = u"ZAPRIX";
    board.serialNumber = std::move(serial);
    board.manufacturer = u"ZAPRIX";
    board.product = u"ZAPRIX USB input interface";
    board.inputReportByteLength = 17;
    board.featureReportByteLength = 65;
    board.board = std::make_shared<SimulatedBoard>();
    return board;
}

SimInterface MakeMouse() {
    SimInterface mouse;
    mouse.vendorId = 0x7A7A;
    mouse.productId = 0x0001;
    mouse.versionNumber = 0x7200;
    mouse.serialNumber = std::nullopt;
    mouse.manufacturer = u"Optical";
    mouse.product = u"USB Optical Mouse";
    mouse.inputReportByteLength = 5;
    return mouse;
}

SimulatedPlatform::SimulatedPlatform() = default;
SimulatedPlatform::~SimulatedPlatform() = default;

// --- the machine ---

DeviceId SimulatedPlatform::Plug(SimInterface device) {
    const auto id = static_cast<DeviceId>(devices_.size());
    devices_.push_back(Device{std::move(device), "\\\\?\\hid#vid_sim&pid_sim#" + std::to_string(id) +
                                                     "#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                              true});
    byPath_.emplace(devices_.back().path, id);
    ++changes_;
    return id;
}

void SimulatedPlatform::Unplug(DeviceId device) {
    auto& entry = devices_.at(static_cast<std::size_t>(device));
    if (entry.plugged) ++changes_;
    entry.plugged = false;
}
void SimulatedPlatform::Replug(DeviceId device) {
    auto& entry = devices_.at(static_cast<std::size_t>(device));
    if (!entry.plugged) ++changes_;
    entry.plugged = true;
}
bool SimulatedPlatform::IsPlugged(DeviceId device) const {
    return devices_.at(static_cast<std::size_t>(device)).plugged;
}
SimInterface& SimulatedPlatform::Interface(DeviceId device) { return devices_.at(static_cast<std::size_t>(device)).desc; }
SimulatedBoard& SimulatedPlatform::Board(DeviceId device) { return *Interface(device).board; }
std::string SimulatedPlatform::PathOf(DeviceId device) const {
    return devices_.at(static_cast<std::size_t>(device)).path;
}

// --- failures ---

void SimulatedPlatform::FailAlways(Op op, DeviceId device) { rules_.push_back({op, device, -1}); }
void SimulatedPlatform::FailNext(Op op, int count, DeviceId device) { rules_.push_back({op, device, count}); }
void SimulatedPlatform::FailCallNumber(std::uint64_t n) { failingCalls_.push_back(sequence_ + n); }
void SimulatedPlatform::ClearFailures() {
    rules_.clear();
    failingCalls_.clear();
}

bool SimulatedPlatform::ShouldFail(Op op, DeviceId device) {
    if (std::find(failingCalls_.begin(), failingCalls_.end(), sequence_) != failingCalls_.end()) return true;
    for (auto& rule : rules_) {
        if (rule.op != op || rule.remaining == 0) continue;
        if (rule.device != NoDevice && rule.device != device) continue;
        if (rule.remaining > 0) --rule.remaining;
        return true;
    }
    return false;
}

// --- observation ---

std::vector<CallRecord> SimulatedPlatform::CallsOf(Op op) const {
    std::vector<CallRecord> out;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
                 [op](const CallRecord& c) { return c.op == op; });
    return out;
}

std::size_t SimulatedPlatform::CountOf(Op op) const {
    return static_cast<std::size_t>(
        std::count_if(calls_.begin(), calls_.end(), [op](const CallRecord& c) { return c.op == op; }));
}

void SimulatedPlatform::ClearCalls() {
    calls_.clear();
    // Pending call-number failures keep their place relative to the next call.
    for (auto& n : failingCalls_) n = n > sequence_ ? n - sequence_ : 0;
    sequence_ = 0;
}

CallRecord& SimulatedPlatform::Record(Op op, Handle handle, DeviceId device) {
    ++sequence_;
    lastError_ = ErrorCode::None;
    lastErrorText_.clear();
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

Result SimulatedPlatform::Fail(std::uint32_t code) {
    lastError_ = code;
    lastErrorText_ = ErrorCodeText(code);
    return 0;
}

// The one place a call fails on command: after the checks a real system makes of the
// caller's arguments, before the call does anything.
// A call on a handle that found no device: gone with its interface, or no live file
// handle of ours at all.
Result SimulatedPlatform::FailOn(Handle handle) {
    const auto it = handles_.find(handle);
    const bool unplugged = it != handles_.end() && it->second.open && it->second.kind == Kind::File &&
                           !devices_.at(static_cast<std::size_t>(it->second.device)).plugged;
    return Fail(unplugged ? ErrorCode::DeviceNotConnected : ErrorCode::InvalidHandle);
}

bool SimulatedPlatform::Injected(CallRecord& call) {
    if (!ShouldFail(call.op, call.device)) return false;
    call.injected = true;
    lastError_ = ErrorCode::GeneralFailure;
    lastErrorText_ = InjectedError;
    return true;
}

// --- the books ---

Handle SimulatedPlatform::NewHandle(HandleEntry entry) {
    const Handle handle = nextHandle_;
    nextHandle_ += 4;  // never reused, so a stale handle is always recognised
    handles_.emplace(handle, std::move(entry));
    return handle;
}

void SimulatedPlatform::Retire(Handle handle) {
    handles_.at(handle).open = false;
    // Closed handles are remembered so a second close or a late use is caught; the
    // oldest are forgotten, and a use of one of those still counts, as unknown.
    retired_.push_back(handle);
    if (retired_.size() > RememberedClosedHandles) {
        handles_.erase(retired_.front());
        retired_.pop_front();
    }
}

std::size_t SimulatedPlatform::OpenDeviceHandleCount() const { return OpenDeviceHandles().size(); }

std::vector<Handle> SimulatedPlatform::OpenDeviceHandles() const {
    std::vector<Handle> out;
    for (const auto& [handle, entry] : handles_) {
        if (entry.open && entry.kind == Kind::File) out.push_back(handle);
    }
    return out;
}

std::size_t SimulatedPlatform::OpenSetCount() const {
    return static_cast<std::size_t>(std::count_if(handles_.begin(), handles_.end(), [](const auto& h) {
        return h.second.open && h.second.kind == Kind::Set;
    }));
}

std::size_t SimulatedPlatform::EventCount() const {
    return static_cast<std::size_t>(std::count_if(handles_.begin(), handles_.end(), [](const auto& h) {
        return h.second.open && h.second.kind == Kind::Event;
    }));
}

std::size_t SimulatedPlatform::LivePreparsedCount() const {
    return static_cast<std::size_t>(
        std::count_if(preparsed_.begin(), preparsed_.end(), [](const auto& p) { return p.second; }));
}

bool SimulatedPlatform::IsOpen(Handle handle) const {
    const auto it = handles_.find(handle);
    return it != handles_.end() && it->second.open;
}

bool SimulatedPlatform::IsOverlapped(Handle handle) const {
    const auto it = handles_.find(handle);
    return it != handles_.end() && it->second.overlapped;
}

DeviceId SimulatedPlatform::DeviceOf(Handle handle) const {
    const auto it = handles_.find(handle);
    return it == handles_.end() ? NoDevice : it->second.device;
}

SimulatedPlatform::Device* SimulatedPlatform::DeviceFor(Handle handle) {
    if (handle == InvalidHandle) return nullptr;  // a failed open: the call just fails
    const auto it = handles_.find(handle);
    if (it == handles_.end() || it->second.kind != Kind::File) {
        ++unknownHandleUses_;
        return nullptr;
    }
    if (!it->second.open) {
        ++usesAfterClose_;
        return nullptr;
    }
    Device& device = devices_.at(static_cast<std::size_t>(it->second.device));
    return device.plugged ? &device : nullptr;
}

// --- HidPlatform ---

void SimulatedPlatform::HidD_GetHidGuid(ClassGuid& hidGuid) {
    Record(Op::HidD_GetHidGuid, InvalidHandle, NoDevice).result = 1;
    hidGuid = HidClass;
}

Handle SimulatedPlatform::SetupDiGetClassDevsA(const ClassGuid& classGuid, std::uint32_t flags) {
    auto& call = Record(Op::SetupDiGetClassDevsA, InvalidHandle, NoDevice);
    call.flags = flags;
    if (Injected(call)) return InvalidHandle;
    if (!(classGuid == HidClass) || flags != (Digcf::Present | Digcf::DeviceInterface)) {
        (void)Fail(ErrorCode::InvalidParameter);
        return InvalidHandle;
    }
    HandleEntry set;
    set.kind = Kind::Set;
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        if (devices_[i].plugged) set.snapshot.push_back(static_cast<DeviceId>(i));
    }
    const Handle handle = NewHandle(std::move(set));
    call.handle = handle;
    call.result = 1;
    return handle;
}

Result SimulatedPlatform::SetupDiEnumDeviceInterfaces(Handle deviceInfoSet, const ClassGuid& classGuid,
                                                      std::uint32_t memberIndex, InterfaceRecord& interfaceData) {
    auto& call = Record(Op::SetupDiEnumDeviceInterfaces, deviceInfoSet, NoDevice);
    call.length = memberIndex;
    if (deviceInfoSet == InvalidHandle) return Fail(ErrorCode::InvalidHandle);
    const auto it = handles_.find(deviceInfoSet);
    if (it == handles_.end() || it->second.kind != Kind::Set || !it->second.open) {
        ++(it == handles_.end() || it->second.kind != Kind::Set ? unknownHandleUses_ : usesAfterClose_);
        return Fail(ErrorCode::InvalidHandle);
    }
    if (interfaceData.cbSize != InterfaceRecordSize()) {
        ++recordSizeErrors_;
        return Fail(ErrorCode::InvalidParameter);
    }
    // The end of the list: the system's ERROR_NO_MORE_ITEMS.
    if (memberIndex >= it->second.snapshot.size()) return Fail(ErrorCode::NoMoreItems);
    const DeviceId device = it->second.snapshot[memberIndex];
    call.device = device;
    if (Injected(call)) return 0;
    interfaceData.InterfaceClassGuid = classGuid;
    interfaceData.Flags = 1;  // SPINT_ACTIVE
    interfaceData.Reserved = static_cast<std::uintptr_t>(device) + 1;
    return call.result = 1;
}

Result SimulatedPlatform::SetupDiGetDeviceInterfaceDetailA(Handle deviceInfoSet, const InterfaceRecord& interfaceData,
                                                           std::uint8_t* detail, std::uint32_t detailSize,
                                                           std::uint32_t* requiredSize) {
    const auto device = static_cast<DeviceId>(interfaceData.Reserved) - 1;
    auto& call = Record(Op::SetupDiGetDeviceInterfaceDetailA, deviceInfoSet, device);
    call.length = detailSize;
    const auto it = handles_.find(deviceInfoSet);
    if (it == handles_.end() || it->second.kind != Kind::Set || !it->second.open) {
        if (deviceInfoSet != InvalidHandle) ++unknownHandleUses_;
        return Fail(ErrorCode::InvalidHandle);
    }
    if (device < 0 || static_cast<std::size_t>(device) >= devices_.size()) return Fail(ErrorCode::InvalidParameter);
    if (Injected(call)) return 0;
    const std::string& path = devices_[static_cast<std::size_t>(device)].path;
    // The 32-bit record: the size field, then the path and its NUL.
    const auto needed = static_cast<std::uint32_t>(4 + path.size() + 1);
    if (requiredSize != nullptr) *requiredSize = needed;
    // The size query always "fails" with the size, as the system's does.
    if (detail == nullptr) return Fail(ErrorCode::InsufficientBuffer);
    std::uint32_t sizeField = 0;
    if (detailSize >= 4) std::memcpy(&sizeField, detail, 4);
    if (sizeField != DetailRecordSize()) {
        ++recordSizeErrors_;
        return Fail(ErrorCode::InvalidParameter);
    }
    if (detailSize < needed) return Fail(ErrorCode::InsufficientBuffer);
    std::memcpy(detail + 4, path.c_str(), path.size() + 1);
    return call.result = 1;
}

Result SimulatedPlatform::SetupDiDestroyDeviceInfoList(Handle deviceInfoSet) {
    auto& call = Record(Op::SetupDiDestroyDeviceInfoList, deviceInfoSet, NoDevice);
    if (deviceInfoSet == InvalidHandle) return Fail(ErrorCode::InvalidHandle);
    const auto it = handles_.find(deviceInfoSet);
    if (it == handles_.end() || it->second.kind != Kind::Set) {
        ++unknownHandleUses_;
        return Fail(ErrorCode::InvalidHandle);
    }
    if (!it->second.open) {
        ++doubleCloses_;
        return Fail(ErrorCode::InvalidHandle);
    }
    Retire(it->first);  // destroyed even when told to fail: it is gone either way
    if (Injected(call)) return 0;
    return call.result = 1;
}

Handle SimulatedPlatform::CreateFileA(const std::string& path, std::uint32_t desiredAccess, std::uint32_t shareMode,
                                      const SecurityRecord* security, std::uint32_t creationDisposition,
                                      std::uint32_t flags) {
    const auto found = byPath_.find(path);
    const DeviceId device = found == byPath_.end() ? NoDevice : found->second;
    auto& call = Record(Op::CreateFileA, InvalidHandle, device);
    call.flags = flags;
    if (device == NoDevice || !devices_[static_cast<std::size_t>(device)].plugged) {
        (void)Fail(ErrorCode::FileNotFound);
        return InvalidHandle;
    }
    if (security != nullptr && security->nLength != SecurityRecordSize()) {
        ++recordSizeErrors_;
        (void)Fail(ErrorCode::InvalidParameter);
        return InvalidHandle;
    }
    if (desiredAccess != (Access::GenericRead | Access::GenericWrite) || shareMode != (Share::Read | Share::Write) ||
        creationDisposition != Disposition::OpenExisting) {
        (void)Fail(ErrorCode::InvalidParameter);
        return InvalidHandle;
    }
    if (!devices_[static_cast<std::size_t>(device)].desc.node.userMayOpen) {
        (void)Fail(ErrorCode::AccessDenied);
        return InvalidHandle;
    }
    if (Injected(call)) return InvalidHandle;
    HandleEntry entry;
    entry.kind = Kind::File;
    entry.device = device;
    entry.overlapped = (flags & FileFlags::Overlapped) != 0;
    call.handle = NewHandle(std::move(entry));
    call.result = 1;
    return call.handle;
}

Result SimulatedPlatform::CloseHandle(Handle handle) {
    auto& call = Record(Op::CloseHandle, handle, DeviceOf(handle));
    if (handle == InvalidHandle) return Fail(ErrorCode::InvalidHandle);
    const auto it = handles_.find(handle);
    if (it == handles_.end() || it->second.kind == Kind::Set) {
        ++unknownHandleUses_;
        return Fail(ErrorCode::InvalidHandle);
    }
    if (!it->second.open) {
        ++doubleCloses_;
        return Fail(ErrorCode::InvalidHandle);
    }
    // A close told to fail still closes: the caller cannot retry it, and the books
    // must not show a leak that did not happen.
    Retire(it->first);
    if (Injected(call)) return 0;
    return call.result = 1;
}

Result SimulatedPlatform::HidD_GetAttributes(Handle handle, HidAttributes& attributes) {
    auto& call = Record(Op::HidD_GetAttributes, handle, DeviceOf(handle));
    Device* device = DeviceFor(handle);
    if (device == nullptr) return FailOn(handle);
    if (Injected(call)) return 0;
    if (attributes.Size != 12) {
        ++recordSizeErrors_;
        return Fail(ErrorCode::InvalidParameter);
    }
    attributes.VendorID = device->desc.vendorId;
    attributes.ProductID = device->desc.productId;
    attributes.VersionNumber = device->desc.versionNumber;
    return call.result = 1;
}

Result SimulatedPlatform::StringQuery(Op op, Handle handle, const std::optional<std::u16string> SimInterface::*field,
                                      void* buffer, std::uint32_t bufferLength) {
    auto& call = Record(op, handle, DeviceOf(handle));
    call.length = bufferLength;
    Device* device = DeviceFor(handle);
    if (device == nullptr) return FailOn(handle);
    if (Injected(call)) return 0;
    const auto& text = device->desc.*field;
    if (!text) return Fail(ErrorCode::NotFound);
    CopyString(*text, buffer, bufferLength);
    return call.result = 1;
}

Result SimulatedPlatform::HidD_GetIndexedString(Handle device, std::uint32_t stringIndex, void* buffer,
                                                std::uint32_t bufferLength) {
    if (stringIndex != 42) {
        Record(Op::HidD_GetIndexedString, device, DeviceOf(device)).length = bufferLength;
        return Fail(ErrorCode::NotFound);
    }
    const DeviceId id = DeviceOf(device);
    if (id != NoDevice && IsOpen(device)) {
        const auto& usbNode = devices_.at(static_cast<std::size_t>(id)).desc.usbNode;
        if (usbNode && !usbNode->userMayOpen) {
            Record(Op::HidD_GetIndexedString, device, id).length = bufferLength;
            return Fail(ErrorCode::AccessDenied);
        }
    }
    return StringQuery(Op::HidD_GetIndexedString, device, &SimInterface::indexedString42, buffer, bufferLength);
}

Result SimulatedPlatform::HidD_GetSerialNumberString(Handle device, void* buffer, std::uint32_t bufferLength) {
    return StringQuery(Op::HidD_GetSerialNumberString, device, &SimInterface::serialNumber, buffer, bufferLength);
}

Result SimulatedPlatform::HidD_GetManufacturerString(Handle device, void* buffer, std::uint32_t bufferLength) {
    return StringQuery(Op::HidD_GetManufacturerString, device, &SimInterface::manufacturer, buffer, bufferLength);
}

Result SimulatedPlatform::HidD_GetProductString(Handle device, void* buffer, std::uint32_t bufferLength) {
    return StringQuery(Op::HidD_GetProductString, device, &SimInterface::product, buffer, bufferLength);
}

Result SimulatedPlatform::HidD_GetPreparsedData(Handle handle, PreparsedHandle& preparsed) {
    auto& call = Record(Op::HidD_GetPreparsedData, handle, DeviceOf(handle));
    Device* device = DeviceFor(handle);
    if (device == nullptr) return FailOn(handle);
    if (Injected(call)) return 0;
    // The preparsed data remembers its device's lengths, as the real one does.
    preparsed = nextPreparsed_;
    nextPreparsed_ += 0x100 + static_cast<PreparsedHandle>(call.device);
    preparsed_[preparsed] = true;
    preparsedDevice_[preparsed] = call.device;
    return call.result = 1;
}

Result SimulatedPlatform::HidP_GetCaps(PreparsedHandle preparsed, HidCaps& caps) {
    const auto owner = preparsedDevice_.find(preparsed);
    auto& call = Record(Op::HidP_GetCaps, InvalidHandle, owner == preparsedDevice_.end() ? NoDevice : owner->second);
    const auto it = preparsed_.find(preparsed);
    if (it == preparsed_.end() || !it->second) {
        ++preparsedMisuses_;
        return Fail(ErrorCode::InvalidParameter);
    }
    if (Injected(call)) return 0;
    const SimInterface& desc = devices_.at(static_cast<std::size_t>(call.device)).desc;
    caps = HidCaps{};
    caps.Usage = 0x05;  // game pad
    caps.UsagePage = 0x01;
    caps.InputReportByteLength = desc.inputReportByteLength;
    caps.FeatureReportByteLength = desc.featureReportByteLength;
    return call.result = 1;
}

Result SimulatedPlatform::HidD_FreePreparsedData(PreparsedHandle preparsed) {
    const auto owner = preparsedDevice_.find(preparsed);
    auto& call =
        Record(Op::HidD_FreePreparsedData, InvalidHandle, owner == preparsedDevice_.end() ? NoDevice : owner->second);
    const auto it = preparsed_.find(preparsed);
    if (it == preparsed_.end() || !it->second) {
        ++preparsedMisuses_;
        return Fail(ErrorCode::InvalidParameter);
    }
    preparsed_.erase(it);  // a later use of it counts as misuse all the same
    preparsedDevice_.erase(preparsed);
    if (Injected(call)) return 0;
    return call.result = 1;
}

Handle SimulatedPlatform::CreateEventA(const SecurityRecord* security, bool manualReset, bool initialState,
                                       const char* name) {
    auto& call = Record(Op::CreateEventA, InvalidHandle, NoDevice);
    call.flags = (manualReset ? 1u : 0u) | (initialState ? 2u : 0u);
    if (security != nullptr && security->nLength != SecurityRecordSize()) {
        ++recordSizeErrors_;
        (void)Fail(ErrorCode::InvalidParameter);
        return InvalidHandle;
    }
    if (Injected(call)) return InvalidHandle;
    (void)name;
    HandleEntry entry;
    entry.kind = Kind::Event;
    call.handle = NewHandle(std::move(entry));
    call.result = 1;
    return call.handle;
}

Result SimulatedPlatform::HidD_SetFeature(Handle handle, void* report, std::uint32_t reportLength) {
    auto& call = Record(Op::HidD_SetFeature, handle, DeviceOf(handle));
    call.length = reportLength;
    const auto* bytes = static_cast<const std::uint8_t*>(report);
    call.data.assign(bytes, bytes + reportLength);
    Device* device = DeviceFor(handle);
    if (device == nullptr) return FailOn(handle);
    if (Injected(call)) return 0;
    // The HID class driver takes reports of exactly the device's feature length.
    if (!device->desc.board || reportLength == 0 || reportLength != device->desc.featureReportByteLength) {
        return Fail(ErrorCode::InvalidParameter);
    }
    if (!device->desc.board->SetFeature(call.data)) return Fail(ErrorCode::GeneralFailure);
    return call.result = 1;
}

Result SimulatedPlatform::HidD_GetFeature(Handle handle, void* report, std::uint32_t reportLength) {
    auto& call = Record(Op::HidD_GetFeature, handle, DeviceOf(handle));
    call.length = reportLength;
    Device* device = DeviceFor(handle);
    if (device == nullptr) return FailOn(handle);
    if (Injected(call)) return 0;
    if (!device->desc.board || reportLength == 0 || reportLength != device->desc.featureReportByteLength) {
        return Fail(ErrorCode::InvalidParameter);
    }
    const std::span<std::uint8_t> out(static_cast<std::uint8_t*>(report), reportLength);
    const std::size_t answered = device->desc.board->GetFeature(out);
    if (answered == 0) return Fail(ErrorCode::GeneralFailure);
    // What the board did not send is zero, not what the buffer held before.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(answered), out.end(), 0);
    call.data.assign(out.begin(), out.end());
    return call.result = 1;
}

Result SimulatedPlatform::ReadFile(Handle handle, void* buffer, std::uint32_t bytesToRead, std::uint32_t* bytesRead,
                                   OverlappedRecord* overlapped) {
    auto& call = Record(Op::ReadFile, handle, DeviceOf(handle));
    call.length = bytesToRead;
    (void)overlapped;
    Device* device = DeviceFor(handle);
    if (device == nullptr) return FailOn(handle);
    if (Injected(call)) return 0;
    if (!device->desc.board) return Fail(ErrorCode::GeneralFailure);
    const std::span<std::uint8_t> out(static_cast<std::uint8_t*>(buffer), bytesToRead);
    const std::size_t delivered = device->desc.board->ReadInput(out, device->desc.inputReportByteLength);
    // Nothing queued, or no report that fits: the read is left pending.
    if (delivered == 0) return Fail(ErrorCode::IoPending);
    if (bytesRead != nullptr) *bytesRead = static_cast<std::uint32_t>(delivered);
    call.data.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(delivered));
    return call.result = 1;
}

}  // namespace zaprix::device::sim
