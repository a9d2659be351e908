// The backend's contract where Windows itself is loose: record sizes, InvalidHandle,
// event creation, paths, and calls on what is not a live object of the backend.

#include "WineHid.h"
#include "device/windows/WindowsPlatform.h"

#include "device/windows/SystemHeaders.h"

#include <gtest/gtest.h>

#include <array>

namespace zaprix::test {
namespace {

using namespace zaprix::device;

// The tests on Wine's devices skip themselves elsewhere; under the Wine runner a
// skip would hide them, so there Wine must be recognised.
TEST(WindowsPlatform, WineIsRecognisedUnderTheWineRunner) {
    if (::GetEnvironmentVariableA("ZAPRIX_UNDER_WINE", nullptr, 0) == 0) {
        GTEST_SKIP() << "not started by cmake/wine-run.sh";
    }
    EXPECT_TRUE(RunningUnderWine());
}

TEST(WindowsPlatform, RecordSizesAreTheTargetsOwn) {
    win::WindowsPlatform platform;
    EXPECT_EQ(platform.InterfaceRecordSize(), sizeof(SP_DEVICE_INTERFACE_DATA));
    EXPECT_EQ(platform.DetailRecordSize(), sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A));
    EXPECT_EQ(platform.SecurityRecordSize(), sizeof(SECURITY_ATTRIBUTES));
#ifdef _WIN64
    // Not the 32-bit 28, 5 and 12, with which setupapi would reject every record.
    EXPECT_EQ(platform.InterfaceRecordSize(), 32u);
    EXPECT_EQ(platform.DetailRecordSize(), 8u);
    EXPECT_EQ(platform.SecurityRecordSize(), 24u);
#endif
}

// INVALID_HANDLE_VALUE is the current process's pseudo-handle, which the system
// "closes" with success.
TEST(WindowsPlatform, ClosingInvalidHandleFails) {
    win::WindowsPlatform platform;
    EXPECT_EQ(platform.CloseHandle(InvalidHandle), 0);
}

TEST(WindowsPlatform, EventsAreDistinctAndAFailedCreationGivesInvalidHandle) {
    win::WindowsPlatform platform;
    SecurityRecord security;
    security.nLength = platform.SecurityRecordSize();
    security.bInheritHandle = true;

    // As the read channel makes its event: manual reset, signalled, empty name.
    const Handle first = platform.CreateEventA(&security, true, true, "");
    const Handle second = platform.CreateEventA(&security, true, true, "");
    ASSERT_NE(first, InvalidHandle);
    ASSERT_NE(second, InvalidHandle);
    EXPECT_NE(first, second);
    EXPECT_EQ(::WaitForSingleObject(reinterpret_cast<HANDLE>(first), 0), WAIT_OBJECT_0);
    EXPECT_NE(platform.CloseHandle(first), 0);
    EXPECT_NE(platform.CloseHandle(second), 0);

    // The system reports this failure with NULL: the name belongs to a mutex.
    const HANDLE mutex = ::CreateMutexA(nullptr, FALSE, "zaprix-windows-test-name-in-use");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(platform.CreateEventA(&security, true, true, "zaprix-windows-test-name-in-use"), InvalidHandle);
    ::CloseHandle(mutex);
}

TEST(WindowsPlatform, OpensOnlyThePathItIsGiven) {
    if (!RunningUnderWine()) GTEST_SKIP() << "needs Wine's virtual HID devices";
    win::WindowsPlatform platform;
    const std::vector<std::string> paths = HidDevicePaths(platform);
    ASSERT_FALSE(paths.empty());

    EXPECT_EQ(OpenDevice(platform, "", FileFlags::None), InvalidHandle);
    EXPECT_EQ(OpenDevice(platform, "\\\\?\\hid#no_such_device#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                         FileFlags::None),
              InvalidHandle);
    // Handed to the system as a C string, this would open the device before the NUL.
    EXPECT_EQ(OpenDevice(platform, paths.front() + std::string(1, '\0') + "more", FileFlags::None), InvalidHandle);

    const Handle device = OpenDevice(platform, paths.front(), FileFlags::None);
    ASSERT_NE(device, InvalidHandle);
    EXPECT_NE(platform.CloseHandle(device), 0);
}

// Windows leaves these undefined (setupapi and hid.dll dereference what they are
// given); the backend must fail them without reaching the system, and must not
// close or destroy anything that is not its own.
TEST(WindowsPlatform, CallsOnWhatIsNotALiveObjectOfTheBackendFail) {
    if (!RunningUnderWine()) GTEST_SKIP() << "needs Wine's virtual HID devices";
    win::WindowsPlatform platform;
    const std::vector<std::string> paths = HidDevicePaths(platform);
    ASSERT_FALSE(paths.empty());
    const Handle device = OpenDevice(platform, paths.front(), FileFlags::None);
    ASSERT_NE(device, InvalidHandle);

    ClassGuid hidGuid;
    platform.HidD_GetHidGuid(hidGuid);
    const Handle set = platform.SetupDiGetClassDevsA(hidGuid, Digcf::Present | Digcf::DeviceInterface);
    ASSERT_NE(set, InvalidHandle);
    InterfaceRecord record;
    record.cbSize = platform.InterfaceRecordSize();
    ASSERT_NE(platform.SetupDiEnumDeviceInterfaces(set, hidGuid, 0, record), 0);

    const HANDLE foreign = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(foreign, nullptr);
    const Handle foreignHandle = reinterpret_cast<Handle>(foreign);
    const Handle closedEvent = platform.CreateEventA(nullptr, true, true, "");
    ASSERT_NE(platform.CloseHandle(closedEvent), 0);

    // Handles that are not an open device of the backend's, for every device query.
    const std::array<Handle, 4> notDevices{InvalidHandle, foreignHandle, closedEvent, set};
    for (const Handle handle : notDevices) {
        SCOPED_TRACE(testing::Message() << "handle 0x" << std::hex << handle);
        HidAttributes attributes;
        attributes.Size = 12;
        std::array<std::uint8_t, 201> buffer{};
        PreparsedHandle preparsed = NoPreparsedData;
        std::uint32_t bytesRead = 0;
        OverlappedRecord overlapped;
        EXPECT_EQ(platform.HidD_GetAttributes(handle, attributes), 0);
        EXPECT_EQ(platform.HidD_GetProductString(handle, buffer.data(), 100), 0);
        EXPECT_EQ(platform.HidD_GetPreparsedData(handle, preparsed), 0);
        EXPECT_EQ(platform.HidD_SetFeature(handle, buffer.data(), 8), 0);
        EXPECT_EQ(platform.HidD_GetFeature(handle, buffer.data(), 8), 0);
        EXPECT_EQ(platform.ReadFile(handle, buffer.data(), 100, &bytesRead, &overlapped), 0);
        EXPECT_EQ(platform.SetupDiEnumDeviceInterfaces(handle == set ? device : handle, hidGuid, 0, record), 0);
    }

    // Closing: not another's handle, not a set, not twice.
    EXPECT_EQ(platform.CloseHandle(foreignHandle), 0);
    EXPECT_TRUE(SystemHandleIsOpen(foreignHandle));
    EXPECT_EQ(platform.CloseHandle(closedEvent), 0);
    EXPECT_EQ(platform.CloseHandle(set), 0);
    EXPECT_EQ(platform.SetupDiDestroyDeviceInfoList(device), 0);
    HidAttributes attributes;
    attributes.Size = 12;
    EXPECT_NE(platform.HidD_GetAttributes(device, attributes), 0) << "the device handle was closed";

    // An interface record the set never handed out.
    InterfaceRecord forged = record;
    forged.Reserved = 0x1234;
    std::uint32_t required = 0;
    EXPECT_EQ(platform.SetupDiGetDeviceInterfaceDetailA(set, forged, nullptr, 0, &required), 0);
    EXPECT_EQ(required, 0u);

    // The set is still usable, then gone.
    InterfaceRecord again;
    again.cbSize = platform.InterfaceRecordSize();
    EXPECT_NE(platform.SetupDiEnumDeviceInterfaces(set, hidGuid, 0, again), 0) << "the set was destroyed";
    EXPECT_NE(platform.SetupDiDestroyDeviceInfoList(set), 0);
    EXPECT_EQ(platform.SetupDiDestroyDeviceInfoList(set), 0);
    EXPECT_EQ(platform.SetupDiEnumDeviceInterfaces(set, hidGuid, 0, again), 0);
    EXPECT_EQ(platform.SetupDiGetDeviceInterfaceDetailA(set, record, nullptr, 0, &required), 0);

    // Preparsed data: none, made up, and freed.
    HidCaps caps;
    EXPECT_EQ(platform.HidP_GetCaps(NoPreparsedData, caps), 0);
    EXPECT_EQ(platform.HidP_GetCaps(0x5000, caps), 0);
    EXPECT_EQ(platform.HidD_FreePreparsedData(0x5000), 0);
    PreparsedHandle preparsed = NoPreparsedData;
    ASSERT_NE(platform.HidD_GetPreparsedData(device, preparsed), 0);
    EXPECT_NE(platform.HidD_FreePreparsedData(preparsed), 0);
    EXPECT_EQ(platform.HidP_GetCaps(preparsed, caps), 0);
    EXPECT_EQ(platform.HidD_FreePreparsedData(preparsed), 0);

    EXPECT_NE(platform.CloseHandle(device), 0);
    EXPECT_FALSE(SystemHandleIsOpen(device));
    EXPECT_EQ(platform.CloseHandle(device), 0);
    ::CloseHandle(foreign);
}

}  // namespace
}  // namespace zaprix::test
