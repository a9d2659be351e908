#include "device/windows/WindowsPlatform.h"

#include "device/windows/SystemHeaders.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

namespace zaprix::device::win {

namespace {

// The system queues 32 input reports by default; a board reporting at every poll
// adds a few while we drain. Past this many reads the rest waits for the next tick.
constexpr int MaxReadsPerDrain = 256;

// Our flag values are the system's own, so they pass through unchanged.
static_assert(Digcf::Present == DIGCF_PRESENT && Digcf::DeviceInterface == DIGCF_DEVICEINTERFACE);
static_assert(Access::GenericRead == GENERIC_READ && Access::GenericWrite == GENERIC_WRITE);
static_assert(Share::Read == FILE_SHARE_READ && Share::Write == FILE_SHARE_WRITE);
static_assert(Disposition::OpenExisting == OPEN_EXISTING && FileFlags::Overlapped == FILE_FLAG_OVERLAPPED);
static_assert(ErrorCode::IoPending == ERROR_IO_PENDING && ErrorCode::DeviceNotConnected == ERROR_DEVICE_NOT_CONNECTED);
static_assert(ErrorCode::InvalidHandle == ERROR_INVALID_HANDLE && ErrorCode::GeneralFailure == ERROR_GEN_FAILURE);
static_assert(ErrorCode::FileNotFound == ERROR_FILE_NOT_FOUND && ErrorCode::AccessDenied == ERROR_ACCESS_DENIED);
static_assert(ErrorCode::NotSupported == ERROR_NOT_SUPPORTED && ErrorCode::InvalidParameter == ERROR_INVALID_PARAMETER);
static_assert(ErrorCode::InsufficientBuffer == ERROR_INSUFFICIENT_BUFFER && ErrorCode::NoMoreItems == ERROR_NO_MORE_ITEMS);
static_assert(ErrorCode::NotFound == ERROR_NOT_FOUND);
// INVALID_HANDLE_VALUE and our InvalidHandle are the same bits.
static_assert(sizeof(Handle) == sizeof(HANDLE) && sizeof(PreparsedHandle) == sizeof(PHIDP_PREPARSED_DATA));
static_assert(sizeof(ClassGuid::bytes) == sizeof(GUID));

HANDLE ToSystem(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle FromSystem(HANDLE handle) { return reinterpret_cast<Handle>(handle); }
HDEVINFO ToDeviceInfoSet(Handle handle) { return reinterpret_cast<HDEVINFO>(handle); }
PHIDP_PREPARSED_DATA ToPreparsed(PreparsedHandle preparsed) {
    return reinterpret_cast<PHIDP_PREPARSED_DATA>(preparsed);
}

GUID ToSystem(const ClassGuid& guid) {
    GUID out;
    std::memcpy(&out, guid.bytes.data(), sizeof(out));
    return out;
}

ClassGuid FromSystem(const GUID& guid) {
    ClassGuid out;
    std::memcpy(out.bytes.data(), &guid, sizeof(guid));
    return out;
}

SP_DEVICE_INTERFACE_DATA ToSystem(const InterfaceRecord& record) {
    SP_DEVICE_INTERFACE_DATA out{};
    out.cbSize = record.cbSize;
    out.InterfaceClassGuid = ToSystem(record.InterfaceClassGuid);
    out.Flags = record.Flags;
    out.Reserved = record.Reserved;
    return out;
}

// The size field is the caller's: Windows rejects a record whose size is not its own,
// and a caller that got it wrong should see that, not have it mended here.
SECURITY_ATTRIBUTES ToSystem(const SecurityRecord& record) {
    SECURITY_ATTRIBUTES out{};
    out.nLength = record.nLength;
    out.lpSecurityDescriptor = record.lpSecurityDescriptor;
    out.bInheritHandle = record.bInheritHandle ? TRUE : FALSE;
    return out;
}

// The system is given a buffer of the backend's own and the caller's buffer is
// written only when the query succeeds: a failed query leaves no partial text behind
// to be taken for the device's. The system never writes more than `length` bytes.
// Gives the system's error, taken the moment the query failed; ERROR_SUCCESS when
// it did not.
template <typename Query>
DWORD CopyOnSuccess(void* buffer, std::uint32_t length, Query query) {
    if (buffer == nullptr || length == 0) return ERROR_INVALID_PARAMETER;
    std::vector<std::uint8_t> scratch(length, 0);
    if (query(scratch.data(), static_cast<ULONG>(length)) == FALSE) return ::GetLastError();
    std::memcpy(buffer, scratch.data(), length);
    return ERROR_SUCCESS;
}

// The window's user data is the platform's word of changes.
LRESULT CALLBACK NotificationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DEVICECHANGE && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
        const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
        auto* word = reinterpret_cast<WindowsPlatform::Word*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
        if (header != nullptr && header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE && word != nullptr) {
            ++word->changes;
            if (word->handler) word->handler();
        }
        return TRUE;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

// Without the window or the registration the platform simply tells nothing, and the
// application lists the boards only when it has no link, as it always did.
WindowsPlatform::WindowsPlatform() {
    const HINSTANCE instance = ::GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = NotificationProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = NotificationWindowClass;
    ::RegisterClassA(&windowClass);  // a second platform finds it registered already
    HWND window = ::CreateWindowExA(0, NotificationWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                                    nullptr);
    if (window == nullptr) return;
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&word_));
    DEV_BROADCAST_DEVICEINTERFACE_A filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    ::HidD_GetHidGuid(&filter.dbcc_classguid);
    notification_ = ::RegisterDeviceNotificationA(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    if (notification_ == nullptr) {
        ::DestroyWindow(window);
        return;
    }
    window_ = window;
}

std::uint64_t WindowsPlatform::DeviceChanges() {
    // The system sends WM_DEVICECHANGE; a sent message is delivered when its thread
    // looks at its queue, as the toolkit's loop does too. Nothing here waits.
    if (window_ != nullptr) {
        MSG message;
        while (::PeekMessageA(&message, static_cast<HWND>(window_), 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
    }
    return word_.changes;
}

// The platform lives as long as the application; whatever is still open then goes
// back to the system here rather than at process exit.
WindowsPlatform::~WindowsPlatform() {
    if (notification_ != nullptr) ::UnregisterDeviceNotification(notification_);
    if (window_ != nullptr) ::DestroyWindow(static_cast<HWND>(window_));
    for (const PreparsedHandle preparsed : preparsed_) ::HidD_FreePreparsedData(ToPreparsed(preparsed));
    for (const auto& entry : sets_) ::SetupDiDestroyDeviceInfoList(ToDeviceInfoSet(entry.first));
    for (const auto& entry : files_) ::CloseHandle(ToSystem(entry.first));
    for (const Handle event : events_) ::CloseHandle(ToSystem(event));
}

// The records' sizes on this build's target. The 32-bit ones (28, 5, 12) are wrong
// on 64-bit Windows, where setupapi rejects every record and no device is found.
std::uint32_t WindowsPlatform::InterfaceRecordSize() const { return sizeof(SP_DEVICE_INTERFACE_DATA); }
std::uint32_t WindowsPlatform::DetailRecordSize() const { return sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A); }
std::uint32_t WindowsPlatform::SecurityRecordSize() const { return sizeof(SECURITY_ATTRIBUTES); }

bool WindowsPlatform::IsOpenFile(Handle handle) const { return files_.find(handle) != files_.end(); }

Result WindowsPlatform::Fail(std::uint32_t code) {
    lastError_ = code;
    return 0;
}

Result WindowsPlatform::FailWithSystemError() { return Fail(::GetLastError()); }

Result WindowsPlatform::Outcome(std::uint32_t code) { return code == ERROR_SUCCESS ? 1 : Fail(code); }

void WindowsPlatform::HidD_GetHidGuid(ClassGuid& hidGuid) {
    Begin();
    GUID guid;
    ::HidD_GetHidGuid(&guid);
    hidGuid = FromSystem(guid);
}

Handle WindowsPlatform::SetupDiGetClassDevsA(const ClassGuid& classGuid, std::uint32_t flags) {
    Begin();
    const GUID guid = ToSystem(classGuid);
    const HDEVINFO set = ::SetupDiGetClassDevsA(&guid, nullptr, nullptr, flags);
    if (set == INVALID_HANDLE_VALUE) {
        (void)FailWithSystemError();
        return InvalidHandle;
    }
    const Handle handle = reinterpret_cast<Handle>(set);
    sets_[handle].clear();
    return handle;
}

Result WindowsPlatform::SetupDiEnumDeviceInterfaces(Handle deviceInfoSet, const ClassGuid& classGuid,
                                                    std::uint32_t memberIndex, InterfaceRecord& interfaceData) {
    Begin();
    const auto set = sets_.find(deviceInfoSet);
    if (set == sets_.end()) return Fail(ERROR_INVALID_HANDLE);
    const GUID guid = ToSystem(classGuid);
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = interfaceData.cbSize;
    if (::SetupDiEnumDeviceInterfaces(ToDeviceInfoSet(deviceInfoSet), nullptr, &guid, memberIndex, &data) == FALSE) {
        return FailWithSystemError();
    }
    interfaceData.cbSize = data.cbSize;
    interfaceData.InterfaceClassGuid = FromSystem(data.InterfaceClassGuid);
    interfaceData.Flags = data.Flags;
    interfaceData.Reserved = data.Reserved;
    set->second.insert(data.Reserved);
    return 1;
}

Result WindowsPlatform::SetupDiGetDeviceInterfaceDetailA(Handle deviceInfoSet, const InterfaceRecord& interfaceData,
                                                         std::uint8_t* detail, std::uint32_t detailSize,
                                                         std::uint32_t* requiredSize) {
    // setupapi takes the record's Reserved word for a pointer into the set.
    Begin();
    const auto set = sets_.find(deviceInfoSet);
    if (set == sets_.end() || set->second.count(interfaceData.Reserved) == 0) return Fail(ERROR_INVALID_HANDLE);
    SP_DEVICE_INTERFACE_DATA data = ToSystem(interfaceData);
    DWORD required = 0;

    if (detail == nullptr) {
        if (detailSize != 0) return Fail(ERROR_INVALID_PARAMETER);
        const BOOL ok = ::SetupDiGetDeviceInterfaceDetailA(ToDeviceInfoSet(deviceInfoSet), &data, nullptr, 0,
                                                           &required, nullptr);
        const DWORD error = ok != FALSE ? ERROR_SUCCESS : ::GetLastError();
        if (requiredSize != nullptr) *requiredSize = required;
        return Outcome(error);
    }

    // The caller's bytes hold the size field and room for the path; the system's
    // record is a DWORD followed by the path, so they are copied into storage
    // aligned for it, and back when the query succeeds.
    if (detailSize < sizeof(DWORD)) return Fail(ERROR_INVALID_PARAMETER);
    std::vector<DWORD> storage((detailSize + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
    std::memcpy(storage.data(), detail, detailSize);
    auto* record = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(storage.data());
    const BOOL ok = ::SetupDiGetDeviceInterfaceDetailA(ToDeviceInfoSet(deviceInfoSet), &data, record, detailSize,
                                                       &required, nullptr);
    if (ok == FALSE) (void)FailWithSystemError();
    if (requiredSize != nullptr) *requiredSize = required;
    if (ok == FALSE) return 0;
    std::memcpy(detail, storage.data(), detailSize);
    return 1;
}

Result WindowsPlatform::SetupDiDestroyDeviceInfoList(Handle deviceInfoSet) {
    Begin();
    const auto set = sets_.find(deviceInfoSet);
    if (set == sets_.end()) return Fail(ERROR_INVALID_HANDLE);
    sets_.erase(set);
    return ::SetupDiDestroyDeviceInfoList(ToDeviceInfoSet(deviceInfoSet)) != FALSE ? 1 : FailWithSystemError();
}

Handle WindowsPlatform::CreateFileA(const std::string& path, std::uint32_t desiredAccess, std::uint32_t shareMode,
                                    const SecurityRecord* security, std::uint32_t creationDisposition,
                                    std::uint32_t flags) {
    // The system would see the path only up to the first NUL and open another file.
    Begin();
    if (path.empty() || path.find('\0') != std::string::npos) {
        (void)Fail(ERROR_INVALID_NAME);
        return InvalidHandle;
    }
    SECURITY_ATTRIBUTES attributes{};
    if (security != nullptr) attributes = ToSystem(*security);
    const HANDLE file = ::CreateFileA(path.c_str(), desiredAccess, shareMode,
                                      security != nullptr ? &attributes : nullptr, creationDisposition, flags,
                                      nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        (void)FailWithSystemError();
        return InvalidHandle;
    }
    OpenFile entry;
    entry.overlapped = (flags & FILE_FLAG_OVERLAPPED) != 0;
    files_[FromSystem(file)] = std::move(entry);
    return FromSystem(file);
}

// INVALID_HANDLE_VALUE is also the pseudo-handle of the current process, which
// CloseHandle "closes" successfully; so a failed open closed by the caller would
// report success. Only what this backend opened is closed; device-information sets
// go through SetupDiDestroyDeviceInfoList.
Result WindowsPlatform::CloseHandle(Handle handle) {
    Begin();
    if (handle == InvalidHandle) return Fail(ERROR_INVALID_HANDLE);
    if (const auto file = files_.find(handle); file != files_.end()) {
        files_.erase(file);  // the reader's read has always ended: nothing is in flight
    } else if (const auto event = events_.find(handle); event != events_.end()) {
        events_.erase(event);
    } else {
        return Fail(ERROR_INVALID_HANDLE);
    }
    return ::CloseHandle(ToSystem(handle)) != FALSE ? 1 : FailWithSystemError();
}

Result WindowsPlatform::HidD_GetAttributes(Handle device, HidAttributes& attributes) {
    Begin();
    if (!IsOpenFile(device)) return Fail(ERROR_INVALID_HANDLE);
    HIDD_ATTRIBUTES system{};
    system.Size = attributes.Size;
    if (::HidD_GetAttributes(ToSystem(device), &system) == FALSE) return FailWithSystemError();
    attributes.Size = system.Size;
    attributes.VendorID = system.VendorID;
    attributes.ProductID = system.ProductID;
    attributes.VersionNumber = system.VersionNumber;
    return 1;
}

Result WindowsPlatform::HidD_GetIndexedString(Handle device, std::uint32_t stringIndex, void* buffer,
                                              std::uint32_t bufferLength) {
    Begin();
    if (!IsOpenFile(device)) return Fail(ERROR_INVALID_HANDLE);
    return Outcome(CopyOnSuccess(buffer, bufferLength, [&](void* scratch, ULONG length) {
        return ::HidD_GetIndexedString(ToSystem(device), stringIndex, scratch, length);
    }));
}

Result WindowsPlatform::HidD_GetSerialNumberString(Handle device, void* buffer, std::uint32_t bufferLength) {
    Begin();
    if (!IsOpenFile(device)) return Fail(ERROR_INVALID_HANDLE);
    return Outcome(CopyOnSuccess(buffer, bufferLength, [&](void* scratch, ULONG length) {
        return ::HidD_GetSerialNumberString(ToSystem(device), scratch, length);
    }));
}

Result WindowsPlatform::HidD_GetManufacturerString(Handle device, void* buffer, std::uint32_t bufferLength) {
    Begin();
    if (!IsOpenFile(device)) return Fail(ERROR_INVALID_HANDLE);
    return Outcome(CopyOnSuccess(buffer, bufferLength, [&](void* scratch, ULONG length) {
        return ::HidD_GetManufacturerString(ToSystem(device), scratch, length);
    }));
}

Result WindowsPlatform::HidD_GetProductString(Handle device, void* buffer, std::uint32_t bufferLength) {
    Begin();
    if (!IsOpenFile(device)) return Fail(ERROR_INVALID_HANDLE);
    return Outcome(CopyOnSuccess(buffer, bufferLength, [&](void* scratch, ULONG length) {
        return ::HidD_GetProductString(ToSystem(device), scratch, length);
    }));
}

Result WindowsPlatform::HidD_GetPreparsedData(Handle device, PreparsedHandle& preparsed) {
    Begin();
    if (!IsOpenFile(device)) return Fail(ERROR_INVALID_HANDLE);
    PHIDP_PREPARSED_DATA data = nullptr;
    if (::HidD_GetPreparsedData(ToSystem(device), &data) == FALSE) return FailWithSystemError();
    if (data == nullptr) return Fail(ERROR_GEN_FAILURE);
    preparsed = reinterpret_cast<PreparsedHandle>(data);
    preparsed_.insert(preparsed);
    return 1;
}

// HidP_GetCaps answers with an NTSTATUS, whose success is HIDP_STATUS_SUCCESS (not
// zero), and sets no thread error; our callers take zero for failure.
Result WindowsPlatform::HidP_GetCaps(PreparsedHandle preparsed, HidCaps& caps) {
    Begin();
    if (preparsed_.count(preparsed) == 0) return Fail(ERROR_INVALID_PARAMETER);
    HIDP_CAPS system{};
    if (::HidP_GetCaps(ToPreparsed(preparsed), &system) != HIDP_STATUS_SUCCESS) return Fail(ERROR_INVALID_DATA);
    caps.Usage = system.Usage;
    caps.UsagePage = system.UsagePage;
    caps.InputReportByteLength = system.InputReportByteLength;
    caps.OutputReportByteLength = system.OutputReportByteLength;
    caps.FeatureReportByteLength = system.FeatureReportByteLength;
    return 1;
}

Result WindowsPlatform::HidD_FreePreparsedData(PreparsedHandle preparsed) {
    Begin();
    if (preparsed_.erase(preparsed) == 0) return Fail(ERROR_INVALID_PARAMETER);
    return ::HidD_FreePreparsedData(ToPreparsed(preparsed)) != FALSE ? 1 : FailWithSystemError();
}

// CreateEvent reports failure with NULL, not INVALID_HANDLE_VALUE; our callers know
// only InvalidHandle.
Handle WindowsPlatform::CreateEventA(const SecurityRecord* security, bool manualReset, bool initialState,
                                     const char* name) {
    Begin();
    SECURITY_ATTRIBUTES attributes{};
    if (security != nullptr) attributes = ToSystem(*security);
    const HANDLE event = ::CreateEventA(security != nullptr ? &attributes : nullptr, manualReset ? TRUE : FALSE,
                                        initialState ? TRUE : FALSE, name);
    if (event == nullptr) {
        (void)FailWithSystemError();
        return InvalidHandle;
    }
    events_.insert(FromSystem(event));
    return FromSystem(event);
}

Result WindowsPlatform::HidD_SetFeature(Handle device, void* report, std::uint32_t reportLength) {
    Begin();
    if (!IsOpenFile(device)) return Fail(ERROR_INVALID_HANDLE);
    if (report == nullptr || reportLength == 0) return Fail(ERROR_INVALID_PARAMETER);
    return ::HidD_SetFeature(ToSystem(device), report, reportLength) != FALSE ? 1 : FailWithSystemError();
}

Result WindowsPlatform::HidD_GetFeature(Handle device, void* report, std::uint32_t reportLength) {
    Begin();
    if (!IsOpenFile(device)) return Fail(ERROR_INVALID_HANDLE);
    // The report ID in byte 0 is the system's input; the rest is its output, and
    // starts zero, so that a board that answers short leaves zeros after its bytes
    // rather than the caller's earlier page.
    if (report == nullptr || reportLength == 0) return Fail(ERROR_INVALID_PARAMETER);
    return Outcome(CopyOnSuccess(report, reportLength, [&](void* scratch, ULONG length) {
        static_cast<std::uint8_t*>(scratch)[0] = static_cast<const std::uint8_t*>(report)[0];
        return ::HidD_GetFeature(ToSystem(device), scratch, length);
    }));
}

Result WindowsPlatform::ReadFile(Handle device, void* buffer, std::uint32_t bytesToRead, std::uint32_t* bytesRead,
                                 OverlappedRecord* overlapped) {
    Begin();
    if (bytesRead != nullptr) *bytesRead = 0;
    const auto file = files_.find(device);
    // A read on a handle opened without the overlapped flag blocks until a report
    // comes, which the application, reading on its one thread, cannot afford.
    lastError_ = ERROR_INVALID_HANDLE;
    if (file == files_.end() || !file->second.overlapped) return 0;
    lastError_ = ERROR_INVALID_PARAMETER;
    if (buffer == nullptr || bytesToRead == 0) return 0;
    if (!file->second.reader) file->second.reader = std::make_unique<OverlappedReader>();
    lastError_ = ERROR_NOT_ENOUGH_MEMORY;
    if (!file->second.reader->Usable()) return 0;

    // A read hands over the oldest report queued, and the queue keeps dozens: from a
    // board that reports at every poll, one read each tick would show the buttons as
    // they were that many polls ago (under Wine, whose full queue keeps its oldest,
    // as they were when the handle was opened). So the queue is drained, as on Linux,
    // and the newest reads that fit the caller's buffer are laid in it, oldest first.
    const auto reader = file->second.reader.get();
    const auto system = ToSystem(device);
    const std::uint32_t offset = overlapped != nullptr ? overlapped->Offset : 0;
    const std::uint32_t offsetHigh = overlapped != nullptr ? overlapped->OffsetHigh : 0;
    std::vector<std::uint8_t> scratch(bytesToRead);
    std::deque<std::vector<std::uint8_t>> newest;
    std::size_t held = 0;
    ReadOutcome outcome;
    for (int reads = 0; reads < MaxReadsPerDrain; ++reads) {
        outcome = reader->Read(system, scratch.data(), bytesToRead, offset, offsetHigh);
        if (!outcome.completed || outcome.bytesRead == 0) break;
        newest.emplace_back(scratch.begin(), scratch.begin() + outcome.bytesRead);
        held += outcome.bytesRead;
        while (held > bytesToRead) {
            held -= newest.front().size();
            newest.pop_front();
        }
    }
    if (newest.empty()) {
        if (overlapped != nullptr) {
            overlapped->Internal = outcome.internal;
            overlapped->InternalHigh = outcome.internalHigh;
        }
        // A buffer too small for one input report is refused at once, on every read:
        // the device is there, its reports just never fit, as if it had none.
        lastError_ = outcome.error == ERROR_INVALID_USER_BUFFER ? ERROR_IO_PENDING : outcome.error;
        return 0;
    }
    // What was read is delivered; a device that went away meanwhile fails the next read.
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (const auto& read : newest) out = std::copy(read.begin(), read.end(), out);
    // The caller's record tells what ours would have after one read of that much. Its
    // event is not signalled: the read has always ended by now, so nothing is left to
    // wait for.
    if (overlapped != nullptr) {
        overlapped->Internal = 0;  // STATUS_SUCCESS
        overlapped->InternalHigh = held;
    }
    lastError_ = ERROR_SUCCESS;
    if (bytesRead != nullptr) *bytesRead = static_cast<std::uint32_t>(held);
    return 1;
}

// The words for the code the failed call recorded, in UTF-8 as all our text is (the
// system's own language may need more than its ANSI code page); formatting them may
// itself change the thread's error, which is nobody's any more.
std::string WindowsPlatform::LastErrorText() const {
    const DWORD code = lastError_;
    if (code == ERROR_SUCCESS) return {};
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    if (length != 0 && text != nullptr) {
        const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        message.resize(static_cast<std::size_t>(size > 0 ? size : 0));
        if (size > 0) ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), message.data(), size, nullptr, nullptr);
    }
    if (text != nullptr) ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    if (message.empty()) message = "system error " + std::to_string(code);
    return message;
}

}  // namespace zaprix::device::win
