/*
 * Plays the system's HID, setup and file calls against the simulated machine. A call is first
 * logged, which also clears the last error; then its handle and arguments are checked, a planned
 * failure may step in, and at last the device or board does the work. The machine holds the
 * devices, the books hold the handles and count misuse, and the fault list decides which calls
 * fail. Handles refer to devices by id, so unplugging closes nothing: calls fail while the device
 * is away and work again on the same handle after a replug.
 */
#include "device/sim/SimulatedPlatform.h"

#include "device/ErrorText.h"

#include <algorithm>
#include <cstring>

namespace zaprix::device::sim {

namespace {

// The HID interface class, {4D1E55B2-F16F-11CF-88CB-001111000030}, in its byte layout.
constexpr ClassGuid HidClass{{0xB2, 0x55, 0x1E, 0x4D, 0x6F, 0xF1, 0xCF, 0x11, 0x88, 0xCB, 0x00, 0x11, 0x11, 0x00,
                              0x00, 0x30}};

// The error text of a planned failure, in place of the text belonging to its code, so the two can
// be told apart.
constexpr const char* InjectedError = "failed on command";

// Writes UTF-16 code units low byte first and returns the bytes written. The loop runs one step
// past the text to add a terminator if two more bytes fit: three units fill a 6-byte buffer
// without one and an 8-byte buffer with one. The last byte of an odd-sized buffer is left alone.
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

SimulatedPlatform::SimulatedPlatform() = default;
SimulatedPlatform::~SimulatedPlatform() = default;

// --- the machine ---

DeviceId SimulatedPlatform::Plug(SimInterface device) {
    // The count is taken first so that Tell can see whether anything changed; unplugging a device
    // that is already unplugged calls no handler.
    const std::uint64_t before = machine_.Changes();
    const DeviceId id = machine_.Plug(std::move(device));
    // The handler runs inside this call, so it can already find the new device, but the caller of
    // Plug does not have the id yet.
    Tell(before);
    return id;
}
void SimulatedPlatform::Unplug(DeviceId device) {
    const std::uint64_t before = machine_.Changes();
    machine_.Unplug(device);
    Tell(before);
}
void SimulatedPlatform::Replug(DeviceId device) {
    const std::uint64_t before = machine_.Changes();
    machine_.Replug(device);
    Tell(before);
}
void SimulatedPlatform::Tell(std::uint64_t before) {
    // As the system's message comes while the machine changes, before anyone looks.
    if (machine_.Changes() != before && notifications_ && changeHandler_) changeHandler_();
}

// --- failures ---

void SimulatedPlatform::FailAlways(Op op, DeviceId device) { faults_.FailAlways(op, device); }
void SimulatedPlatform::FailNext(Op op, int count, DeviceId device) { faults_.FailNext(op, count, device); }
// Counts from the calls logged so far: after 5 calls, n = 2 means call 7.
void SimulatedPlatform::FailCallNumber(std::uint64_t n) { faults_.FailCallNumbered(log_.CallCount() + n); }
void SimulatedPlatform::ClearFailures() { faults_.Clear(); }

// --- observation ---

void SimulatedPlatform::ClearCalls() {
    // The fault list gets the count as it stood before the clear, because numbered failures were
    // set against that count. Clearing the log first would lose it.
    faults_.Renumber(log_.CallCount());
    log_.Clear();
}

// Must run before a call can fail: it resets the last error, so doing it later would wipe the
// error just set. The returned reference is filled in as the call goes on, so a method should log
// once and keep to that record.
CallRecord& SimulatedPlatform::Record(Op op, Handle handle, DeviceId device) {
    lastError_ = ErrorCode::None;
    lastErrorText_.clear();
    return log_.Record(op, handle, device);
}

// Returns 0 so that a method with a Result can fail in one statement; methods that return a handle
// discard it and give InvalidHandle.
Result SimulatedPlatform::Fail(std::uint32_t code) {
    lastError_ = code;
    lastErrorText_ = ErrorCodeText(code);
    return 0;
}

// A call on a handle that found no device: gone with its interface, or no live file
// handle of ours at all.
Result SimulatedPlatform::FailOn(Handle handle) {
    const auto* entry = books_.Find(handle);
    // The order of the tests matters: the device is looked up only for an open file handle, since
    // an event or a set has no device and At would throw.
    const bool unplugged = entry != nullptr && entry->open && entry->kind == Kind::File &&
                           !machine_.At(entry->device).plugged;
    return Fail(unplugged ? ErrorCode::DeviceNotConnected : ErrorCode::InvalidHandle);
}

// After the checks a real system makes of the caller's arguments, before the call
// does anything.
bool SimulatedPlatform::Injected(CallRecord& call) {
    // The record of this call is already in the log, so the count is this call's own number. A
    // call refused by an earlier check never gets here and so does not ask the fault list.
    if (!faults_.ShouldFail(call.op, call.device, log_.CallCount())) return false;
    call.injected = true;
    lastError_ = ErrorCode::GeneralFailure;
    lastErrorText_ = InjectedError;
    return true;
}

// --- the books ---

std::size_t SimulatedPlatform::OpenDeviceHandleCount() const { return books_.OpenDeviceHandles().size(); }
std::vector<Handle> SimulatedPlatform::OpenDeviceHandles() const { return books_.OpenDeviceHandles(); }
std::size_t SimulatedPlatform::OpenSetCount() const { return books_.OpenCount(Kind::Set); }
std::size_t SimulatedPlatform::EventCount() const { return books_.OpenCount(Kind::Event); }
std::size_t SimulatedPlatform::LivePreparsedCount() const { return books_.LivePreparsedCount(); }

bool SimulatedPlatform::IsOpen(Handle handle) const {
    const auto* entry = books_.Find(handle);
    return entry != nullptr && entry->open;
}

bool SimulatedPlatform::IsOverlapped(Handle handle) const {
    const auto* entry = books_.Find(handle);
    return entry != nullptr && entry->overlapped;
}

// Also answers for a closed handle that is still remembered, so the log can name the device of a
// late call. Use IsOpen to learn whether the handle is live.
DeviceId SimulatedPlatform::DeviceOf(Handle handle) const {
    const auto* entry = books_.Find(handle);
    return entry == nullptr ? NoDevice : entry->device;
}

// Gives the device only for an open file handle whose device is plugged in, and counts misuse on
// the way: a set, an event or an unknown handle as unknown, a closed file as used after close. An
// unplugged device is no fault of the caller and is not counted. Call it once per platform call,
// or one misuse counts twice. The pointer goes into the machine's vector, so it must not be kept
// across a Plug.
SimulatedPlatform::Device* SimulatedPlatform::DeviceFor(Handle handle) {
    if (handle == InvalidHandle) return nullptr;  // a failed open: the call just fails
    const auto* entry = books_.Find(handle);
    if (entry == nullptr || entry->kind != Kind::File) {
        ++books_.unknownHandleUses;
        return nullptr;
    }
    if (!entry->open) {
        ++books_.usesAfterClose;
        return nullptr;
    }
    Device& device = machine_.At(entry->device);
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
    HandleBooks::Entry set;
    set.kind = Kind::Set;
    // The list is fixed here: a device plugged in later is missing from this set, and one
    // unplugged later stays in it.
    set.snapshot = machine_.Present();
    const Handle handle = books_.New(std::move(set));
    call.handle = handle;
    call.result = 1;
    return handle;
}

Result SimulatedPlatform::SetupDiEnumDeviceInterfaces(Handle deviceInfoSet, const ClassGuid& classGuid,
                                                      std::uint32_t memberIndex, InterfaceRecord& interfaceData) {
    auto& call = Record(Op::SetupDiEnumDeviceInterfaces, deviceInfoSet, NoDevice);
    call.length = memberIndex;
    if (deviceInfoSet == InvalidHandle) return Fail(ErrorCode::InvalidHandle);
    const auto* set = books_.Find(deviceInfoSet);
    if (set == nullptr || set->kind != Kind::Set || !set->open) {
        // The conditional picks which counter goes up: unknown for a missing handle or one of
        // another kind, use after close for a destroyed set.
        ++(set == nullptr || set->kind != Kind::Set ? books_.unknownHandleUses : books_.usesAfterClose);
        return Fail(ErrorCode::InvalidHandle);
    }
    if (interfaceData.cbSize != InterfaceRecordSize()) {
        ++books_.recordSizeErrors;
        return Fail(ErrorCode::InvalidParameter);
    }
    // The end of the list: the system's ERROR_NO_MORE_ITEMS.
    if (memberIndex >= set->snapshot.size()) return Fail(ErrorCode::NoMoreItems);
    const DeviceId device = set->snapshot[memberIndex];
    // Set before the fault check, so that a failure planned for one device can match this call.
    call.device = device;
    if (Injected(call)) return 0;
    interfaceData.InterfaceClassGuid = classGuid;
    interfaceData.Flags = 1;  // SPINT_ACTIVE
    // Carries the device to the detail call. One is added so that device 0 differs from a zeroed
    // record, which the detail call turns into -1 and refuses.
    interfaceData.Reserved = static_cast<std::uintptr_t>(device) + 1;
    return call.result = 1;
}

Result SimulatedPlatform::SetupDiGetDeviceInterfaceDetailA(Handle deviceInfoSet, const InterfaceRecord& interfaceData,
                                                           std::uint8_t* detail, std::uint32_t detailSize,
                                                           std::uint32_t* requiredSize) {
    const auto device = static_cast<DeviceId>(interfaceData.Reserved) - 1;
    auto& call = Record(Op::SetupDiGetDeviceInterfaceDetailA, deviceInfoSet, device);
    call.length = detailSize;
    const auto* set = books_.Find(deviceInfoSet);
    if (set == nullptr || set->kind != Kind::Set || !set->open) {
        if (deviceInfoSet != InvalidHandle) ++books_.unknownHandleUses;
        return Fail(ErrorCode::InvalidHandle);
    }
    if (!machine_.Exists(device)) return Fail(ErrorCode::InvalidParameter);
    if (Injected(call)) return 0;
    const std::string& path = machine_.At(device).path;
    // The 32-bit record: the size field, then the path and its NUL.
    const auto needed = static_cast<std::uint32_t>(4 + path.size() + 1);
    // Written before the checks on the buffer, so the caller learns the size even when the call
    // fails. The path of device 0 has 64 characters, which makes 69 bytes.
    if (requiredSize != nullptr) *requiredSize = needed;
    // The size query always "fails" with the size, as the system's does.
    if (detail == nullptr) return Fail(ErrorCode::InsufficientBuffer);
    // Stays 0 when the buffer cannot hold the size field, so such a buffer is treated as one with
    // a wrong record size. The copy avoids reading a 32-bit value from a byte buffer that may not
    // be aligned for it.
    std::uint32_t sizeField = 0;
    if (detailSize >= 4) std::memcpy(&sizeField, detail, 4);
    if (sizeField != DetailRecordSize()) {
        ++books_.recordSizeErrors;
        return Fail(ErrorCode::InvalidParameter);
    }
    if (detailSize < needed) return Fail(ErrorCode::InsufficientBuffer);
    // The path starts right after the 4-byte size field, which is left as the caller wrote it. The
    // extra byte is the terminator.
    std::memcpy(detail + 4, path.c_str(), path.size() + 1);
    return call.result = 1;
}

Result SimulatedPlatform::SetupDiDestroyDeviceInfoList(Handle deviceInfoSet) {
    auto& call = Record(Op::SetupDiDestroyDeviceInfoList, deviceInfoSet, NoDevice);
    if (deviceInfoSet == InvalidHandle) return Fail(ErrorCode::InvalidHandle);
    // Looked up while the set is still on the books as open, which is how a second destroy is told
    // from the first and counted as a double close.
    const auto* set = books_.Find(deviceInfoSet);
    if (set == nullptr || set->kind != Kind::Set) {
        ++books_.unknownHandleUses;
        return Fail(ErrorCode::InvalidHandle);
    }
    if (!set->open) {
        ++books_.doubleCloses;
        return Fail(ErrorCode::InvalidHandle);
    }
    books_.Retire(deviceInfoSet);  // destroyed even when told to fail: it is gone either way
    if (Injected(call)) return 0;
    return call.result = 1;
}

Handle SimulatedPlatform::CreateFileA(const std::string& path, std::uint32_t desiredAccess, std::uint32_t shareMode,
                                      const SecurityRecord* security, std::uint32_t creationDisposition,
                                      std::uint32_t flags) {
    // The lookup also finds unplugged devices, so the log names the device even when the open then
    // fails as file not found.
    const DeviceId device = machine_.Find(path);
    auto& call = Record(Op::CreateFileA, InvalidHandle, device);
    call.flags = flags;
    if (device == NoDevice || !machine_.At(device).plugged) {
        (void)Fail(ErrorCode::FileNotFound);
        return InvalidHandle;
    }
    if (security != nullptr && security->nLength != SecurityRecordSize()) {
        ++books_.recordSizeErrors;
        (void)Fail(ErrorCode::InvalidParameter);
        return InvalidHandle;
    }
    if (desiredAccess != (Access::GenericRead | Access::GenericWrite) || shareMode != (Share::Read | Share::Write) ||
        creationDisposition != Disposition::OpenExisting) {
        (void)Fail(ErrorCode::InvalidParameter);
        return InvalidHandle;
    }
    // Checked only once the arguments are right, so a wrong access or share mode shows up as an
    // invalid parameter even on a node the user may not open.
    if (!machine_.At(device).desc.node.userMayOpen) {
        (void)Fail(ErrorCode::AccessDenied);
        return InvalidHandle;
    }
    if (Injected(call)) return InvalidHandle;
    HandleBooks::Entry entry;
    entry.kind = Kind::File;
    entry.device = device;
    // Kept for IsOverlapped to report; ReadFile here does not look at it.
    entry.overlapped = (flags & FileFlags::Overlapped) != 0;
    call.handle = books_.New(std::move(entry));
    call.result = 1;
    return call.handle;
}

Result SimulatedPlatform::CloseHandle(Handle handle) {
    auto& call = Record(Op::CloseHandle, handle, DeviceOf(handle));
    if (handle == InvalidHandle) return Fail(ErrorCode::InvalidHandle);
    const auto* entry = books_.Find(handle);
    // Files and events are closed here, but a set must go through SetupDiDestroyDeviceInfoList.
    // There is no check that the device is plugged in, so a handle can be closed after its device
    // has gone.
    if (entry == nullptr || entry->kind == Kind::Set) {
        ++books_.unknownHandleUses;
        return Fail(ErrorCode::InvalidHandle);
    }
    if (!entry->open) {
        ++books_.doubleCloses;
        return Fail(ErrorCode::InvalidHandle);
    }
    // A close told to fail still closes: the caller cannot retry it, and the books
    // must not show a leak that did not happen.
    books_.Retire(handle);
    if (Injected(call)) return 0;
    return call.result = 1;
}

Result SimulatedPlatform::HidD_GetAttributes(Handle handle, HidAttributes& attributes) {
    auto& call = Record(Op::HidD_GetAttributes, handle, DeviceOf(handle));
    Device* device = DeviceFor(handle);
    if (device == nullptr) return FailOn(handle);
    if (Injected(call)) return 0;
    // The size of the system's record: a 4-byte size and three 2-byte numbers, padded to 12.
    if (attributes.Size != 12) {
        ++books_.recordSizeErrors;
        return Fail(ErrorCode::InvalidParameter);
    }
    attributes.VendorID = device->desc.vendorId;
    attributes.ProductID = device->desc.productId;
    attributes.VersionNumber = device->desc.versionNumber;
    return call.result = 1;
}

// Shared by the string calls, with the member pointer choosing which string is read. It logs the
// call under the given op, so a caller must not log it as well.
Result SimulatedPlatform::StringQuery(Op op, Handle handle, const std::optional<std::u16string> SimInterface::*field,
                                      void* buffer, std::uint32_t bufferLength) {
    auto& call = Record(op, handle, DeviceOf(handle));
    call.length = bufferLength;
    Device* device = DeviceFor(handle);
    if (device == nullptr) return FailOn(handle);
    if (Injected(call)) return 0;
    const auto& text = device->desc.*field;
    // An absent string fails, while an empty one succeeds and gives just a terminator. A string
    // cut short by the buffer also succeeds.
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
    // Only an open handle with a device gets the USB node check here. Others go on to StringQuery,
    // which refuses them and counts the misuse.
    if (id != NoDevice && IsOpen(device)) {
        const auto& usbNode = machine_.At(id).desc.usbNode;
        if (usbNode && !usbNode->userMayOpen) {
            // This exit logs the call itself because it does not reach StringQuery.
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
    preparsed = books_.NewPreparsed(call.device);
    return call.result = 1;
}

Result SimulatedPlatform::HidP_GetCaps(PreparsedHandle preparsed, HidCaps& caps) {
    // Looked up before logging so that the record can name the device. The lengths come from the
    // device rather than the handle, so preparsed data still works after its file handle is
    // closed.
    const auto owner = books_.LivePreparsed(preparsed);
    auto& call = Record(Op::HidP_GetCaps, InvalidHandle, owner.value_or(NoDevice));
    if (!owner) {
        ++books_.preparsedMisuses;
        return Fail(ErrorCode::InvalidParameter);
    }
    if (Injected(call)) return 0;
    const SimInterface& desc = machine_.At(call.device).desc;
    caps = HidCaps{};
    caps.Usage = 0x05;  // game pad
    caps.UsagePage = 0x01;
    caps.InputReportByteLength = desc.inputReportByteLength;
    caps.FeatureReportByteLength = desc.featureReportByteLength;
    return call.result = 1;
}

Result SimulatedPlatform::HidD_FreePreparsedData(PreparsedHandle preparsed) {
    // Read before the data is freed, since afterwards the books no longer know its device.
    const auto owner = books_.LivePreparsed(preparsed);
    auto& call = Record(Op::HidD_FreePreparsedData, InvalidHandle, owner.value_or(NoDevice));
    if (!owner) {
        ++books_.preparsedMisuses;
        return Fail(ErrorCode::InvalidParameter);
    }
    books_.FreePreparsed(preparsed);  // a later use of it counts as misuse all the same
    if (Injected(call)) return 0;
    return call.result = 1;
}

Handle SimulatedPlatform::CreateEventA(const SecurityRecord* security, bool manualReset, bool initialState,
                                       const char* name) {
    auto& call = Record(Op::CreateEventA, InvalidHandle, NoDevice);
    // Packs both switches into the record: 1 for manual reset, 2 for initially set, 3 for both.
    call.flags = (manualReset ? 1u : 0u) | (initialState ? 2u : 0u);
    if (security != nullptr && security->nLength != SecurityRecordSize()) {
        ++books_.recordSizeErrors;
        (void)Fail(ErrorCode::InvalidParameter);
        return InvalidHandle;
    }
    if (Injected(call)) return InvalidHandle;
    (void)name;
    HandleBooks::Entry entry;
    // The device stays NoDevice, so a device call on an event handle counts as an unknown handle.
    entry.kind = Kind::Event;
    call.handle = books_.New(std::move(entry));
    call.result = 1;
    return call.handle;
}

Result SimulatedPlatform::HidD_SetFeature(Handle handle, void* report, std::uint32_t reportLength) {
    auto& call = Record(Op::HidD_SetFeature, handle, DeviceOf(handle));
    call.length = reportLength;
    const auto* bytes = static_cast<const std::uint8_t*>(report);
    // Copied before the checks, so the log shows what the caller tried to send even when the call
    // is refused.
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
    // The first byte of the caller's buffer goes in as the report ID and must be 0, or the board
    // gives no answer.
    const std::size_t answered = device->desc.board->GetFeature(out);
    // Zero means that the board did not answer at all; a short answer goes on and is padded. With
    // 10 bytes answered out of 65, bytes 10 to 64 become zero.
    if (answered == 0) return Fail(ErrorCode::GeneralFailure);
    // What the board did not send is zero, not what the buffer held before.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(answered), out.end(), 0);
    // Logs the whole report as the caller sees it, padding included.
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
    // A device without a board, such as the mouse, has nothing to deliver, so the read fails
    // outright instead of staying pending.
    if (!device->desc.board) return Fail(ErrorCode::GeneralFailure);
    const std::span<std::uint8_t> out(static_cast<std::uint8_t*>(buffer), bytesToRead);
    // With 17-byte reports and 3 per read, a 64-byte buffer gets 51 bytes, while a 16-byte buffer
    // fits no report and gets 0.
    const std::size_t delivered = device->desc.board->ReadInput(out, device->desc.inputReportByteLength);
    // Nothing queued, or no report that fits: the read is left pending.
    if (delivered == 0) return Fail(ErrorCode::IoPending);
    if (bytesRead != nullptr) *bytesRead = static_cast<std::uint32_t>(delivered);
    // Only the delivered bytes are logged; the rest of the caller's buffer is left as it was.
    call.data.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(delivered));
    return call.result = 1;
}

}  // namespace zaprix::device::sim
