/*
 * Helpers that reach HID devices through the platform under test but ask the system directly about
 * windows and handles, so a test can check one against the other. Paths from the enumeration feed
 * the open call, whose handle the caller must close. Nothing is kept between calls.
 */
#include "WineHid.h"

#include "device/windows/SystemHeaders.h"
#include "device/windows/WindowsPlatform.h"

#include <cstring>

namespace zaprix::test {

using namespace zaprix::device;

void* NotificationWindow() {
    HWND window = nullptr;
    // Each pass resumes after the window found last, so another process's window of the same class
    // is stepped over; null ends the search.
    while ((window = ::FindWindowExA(HWND_MESSAGE, window, win::WindowsPlatform::NotificationWindowClass, nullptr))) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        if (process == ::GetCurrentProcessId()) return window;
    }
    return nullptr;
}

std::intptr_t SendDeviceChange(std::uintptr_t event, std::uint32_t deviceType) {
    DEV_BROADCAST_DEVICEINTERFACE_A broadcast{};
    broadcast.dbcc_size = sizeof broadcast;
    broadcast.dbcc_devicetype = deviceType;
    ::HidD_GetHidGuid(&broadcast.dbcc_classguid);
    // SendMessageA returns only once the window has handled the message, so the header can live on
    // this stack.
    return ::SendMessageA(static_cast<HWND>(NotificationWindow()), WM_DEVICECHANGE, event,
                          reinterpret_cast<LPARAM>(&broadcast));
}

std::vector<std::string> HidDevicePaths(HidPlatform& platform) {
    std::vector<std::string> paths;
    ClassGuid hidGuid;
    platform.HidD_GetHidGuid(hidGuid);
    const Handle set = platform.SetupDiGetClassDevsA(hidGuid, Digcf::Present | Digcf::DeviceInterface);
    for (std::uint32_t index = 0;; ++index) {
        InterfaceRecord record;
        record.cbSize = platform.InterfaceRecordSize();
        // Any failure ends the walk, not just running out of interfaces.
        if (platform.SetupDiEnumDeviceInterfaces(set, hidGuid, index, record) == 0) break;
        std::uint32_t required = 0;
        (void)platform.SetupDiGetDeviceInterfaceDetailA(set, record, nullptr, 0, &required);
        if (required < 4) continue;
        // The spare zero byte ends the path even if the record fills its space: with required at
        // 60, the path has bytes 4 to 59 and byte 60 stays zero.
        std::vector<std::uint8_t> detail(required + 1, 0);
        const std::uint32_t sizeField = platform.DetailRecordSize();
        // The size field must be set before the second call, which otherwise refuses the record.
        std::memcpy(detail.data(), &sizeField, 4);
        if (platform.SetupDiGetDeviceInterfaceDetailA(set, record, detail.data(), required, &required) == 0) continue;
        paths.emplace_back(reinterpret_cast<const char*>(detail.data() + 4));
    }
    (void)platform.SetupDiDestroyDeviceInfoList(set);
    return paths;
}

Handle OpenDevice(HidPlatform& platform, const std::string& path, std::uint32_t flags) {
    SecurityRecord security;
    security.nLength = platform.SecurityRecordSize();
    security.bInheritHandle = false;
    return platform.CreateFileA(path, Access::GenericRead | Access::GenericWrite, Share::Read | Share::Write,
                                &security, Disposition::OpenExisting, flags);
}

bool RunningUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    // Only Wine's ntdll exports this name.
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool SystemHandleIsInheritable(Handle handle) {
    DWORD flags = 0;
    // A failed query, as on a closed handle, also gives false.
    return ::GetHandleInformation(reinterpret_cast<HANDLE>(handle), &flags) != FALSE &&
           (flags & HANDLE_FLAG_INHERIT) != 0;
}

bool SystemHandleIsOpen(Handle handle) {
    DWORD flags = 0;
    // A value reused for a newer object counts as open too.
    return ::GetHandleInformation(reinterpret_cast<HANDLE>(handle), &flags) != FALSE;
}

}  // namespace zaprix::test
