#pragma once
// What every backend promises of GetLastError() and LastErrorText(), written once and
// run by each backend's own suite with a rig of its own:
//
//   struct Rig {
//       device::HidPlatform& Platform();   // lists at least one interface that opens
//       void DisturbTheThread();           // sets the thread's own error, as other code would
//       std::optional<std::string> Unusable();  // why the suite cannot run here, if it cannot
//   };
//
// Each suite then says INSTANTIATE_TYPED_TEST_SUITE_P(Name, ErrorContract, Rig).

#include "device/HidPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zaprix::test {

template <class Rig>
class ErrorContract : public testing::Test {
protected:
    void SetUp() override {
        if (const auto why = rig_.Unusable()) GTEST_SKIP() << *why;
    }

    device::HidPlatform& Platform() { return rig_.Platform(); }

    void ExpectCleared(const char* after) {
        EXPECT_EQ(Platform().GetLastError(), device::ErrorCode::None) << after;
        EXPECT_EQ(Platform().LastErrorText(), "") << after;
    }
    void ExpectFailed(const char* call) {
        EXPECT_NE(Platform().GetLastError(), device::ErrorCode::None) << call;
        EXPECT_NE(Platform().LastErrorText(), "") << call;
    }

    // The set of the present HID interfaces, as every pass makes it.
    device::Handle MakeSet(device::ClassGuid& guid) {
        Platform().HidD_GetHidGuid(guid);
        return Platform().SetupDiGetClassDevsA(guid, device::Digcf::Present | device::Digcf::DeviceInterface);
    }

    // The path of member `index` of the set, by the size query and then the query.
    std::optional<std::string> PathOf(device::Handle set, const device::InterfaceRecord& record) {
        std::uint32_t required = 0;
        if (Platform().SetupDiGetDeviceInterfaceDetailA(set, record, nullptr, 0, &required) != 0) return std::nullopt;
        // The size query "fails" with the size, as on Windows: a failure like any other.
        EXPECT_EQ(Platform().GetLastError(), device::ErrorCode::InsufficientBuffer);
        EXPECT_NE(Platform().LastErrorText(), "");
        std::vector<std::uint8_t> detail(std::max<std::uint32_t>(required, Platform().DetailRecordSize()) + 1, 0);
        const std::uint32_t sizeField = Platform().DetailRecordSize();
        std::memcpy(detail.data(), &sizeField, 4);
        if (Platform().SetupDiGetDeviceInterfaceDetailA(set, record, detail.data(),
                                                        static_cast<std::uint32_t>(detail.size() - 1),
                                                        &required) == 0) {
            return std::nullopt;
        }
        ExpectCleared("the detail query");
        return std::string(reinterpret_cast<const char*>(detail.data() + 4));
    }

    Rig rig_;
};

TYPED_TEST_SUITE_P(ErrorContract);

// A call on something that is not a live object of the platform's fails before it
// reaches the system, and says so in the same words on every backend.
TYPED_TEST_P(ErrorContract, EveryCallOnAHandleNotItsOwnFailsAsAnInvalidHandle) {
    auto& platform = this->Platform();
    std::array<std::uint8_t, 256> buffer{};
    device::HidAttributes attributes;
    attributes.Size = 12;
    device::PreparsedHandle preparsed = device::NoPreparsedData;
    std::uint32_t read = 0;
    const struct {
        const char* call;
        std::function<device::Result()> make;
    } calls[] = {
        {"CloseHandle", [&] { return platform.CloseHandle(device::InvalidHandle); }},
        {"HidD_GetAttributes", [&] { return platform.HidD_GetAttributes(device::InvalidHandle, attributes); }},
        {"HidD_GetIndexedString",
         [&] { return platform.HidD_GetIndexedString(device::InvalidHandle, 42, buffer.data(), 100); }},
        {"HidD_GetSerialNumberString",
         [&] { return platform.HidD_GetSerialNumberString(device::InvalidHandle, buffer.data(), 100); }},
        {"HidD_GetProductString",
         [&] { return platform.HidD_GetProductString(device::InvalidHandle, buffer.data(), 100); }},
        {"HidD_GetPreparsedData", [&] { return platform.HidD_GetPreparsedData(device::InvalidHandle, preparsed); }},
        {"HidD_SetFeature", [&] { return platform.HidD_SetFeature(device::InvalidHandle, buffer.data(), 65); }},
        {"HidD_GetFeature", [&] { return platform.HidD_GetFeature(device::InvalidHandle, buffer.data(), 65); }},
        {"ReadFile",
         [&] { return platform.ReadFile(device::InvalidHandle, buffer.data(), 65, &read, nullptr); }},
        {"SetupDiDestroyDeviceInfoList", [&] { return platform.SetupDiDestroyDeviceInfoList(device::InvalidHandle); }},
    };
    for (const auto& c : calls) {
        EXPECT_EQ(c.make(), 0) << c.call;
        EXPECT_EQ(platform.GetLastError(), device::ErrorCode::InvalidHandle) << c.call;
        EXPECT_NE(platform.LastErrorText(), "") << c.call;
    }
    // Preparsed data that was never handed out: a failure, of whatever code.
    device::HidCaps caps;
    EXPECT_EQ(platform.HidP_GetCaps(device::NoPreparsedData, caps), 0);
    this->ExpectFailed("HidP_GetCaps");
    EXPECT_EQ(platform.HidD_FreePreparsedData(device::NoPreparsedData), 0);
    this->ExpectFailed("HidD_FreePreparsedData");
}

// Every call clears the error on entry: the failure of one interface never shows
// against the next, and a pass reads each interface's error as its own.
TYPED_TEST_P(ErrorContract, EachCallClearsTheErrorOfTheOneBefore) {
    auto& platform = this->Platform();
    EXPECT_EQ(platform.CloseHandle(device::InvalidHandle), 0);
    this->ExpectFailed("CloseHandle");
    device::ClassGuid guid;
    const device::Handle set = this->MakeSet(guid);
    ASSERT_NE(set, device::InvalidHandle);
    this->ExpectCleared("SetupDiGetClassDevsA");

    std::optional<std::string> opened;
    for (std::uint32_t index = 0; !opened; ++index) {
        device::InterfaceRecord record;
        record.cbSize = platform.InterfaceRecordSize();
        if (platform.SetupDiEnumDeviceInterfaces(set, guid, index, record) == 0) {
            // The end of the list is a failure too, in the system's words.
            EXPECT_EQ(platform.GetLastError(), device::ErrorCode::NoMoreItems);
            EXPECT_NE(platform.LastErrorText(), "");
            break;
        }
        this->ExpectCleared("SetupDiEnumDeviceInterfaces");
        const auto path = this->PathOf(set, record);
        ASSERT_TRUE(path.has_value());

        // A failed open, then the open of a listed interface that succeeds.
        device::SecurityRecord security;
        security.nLength = platform.SecurityRecordSize();
        const auto missing = platform.CreateFileA(*path + "-gone", device::Access::GenericRead | device::Access::GenericWrite,
                                                  device::Share::Read | device::Share::Write, &security,
                                                  device::Disposition::OpenExisting, device::FileFlags::None);
        ASSERT_EQ(missing, device::InvalidHandle);
        this->ExpectFailed("CreateFileA of a path that is not there");
        const auto handle = platform.CreateFileA(*path, device::Access::GenericRead | device::Access::GenericWrite,
                                                 device::Share::Read | device::Share::Write, &security,
                                                 device::Disposition::OpenExisting, device::FileFlags::None);
        if (handle == device::InvalidHandle) continue;  // not ours to open: the next one
        this->ExpectCleared("CreateFileA");
        opened = *path;
        device::HidAttributes attributes;
        attributes.Size = 12;
        EXPECT_NE(platform.HidD_GetAttributes(handle, attributes), 0);
        this->ExpectCleared("HidD_GetAttributes");
        EXPECT_NE(platform.CloseHandle(handle), 0);
        this->ExpectCleared("CloseHandle");
        // A second close is a failure, and is told as one.
        EXPECT_EQ(platform.CloseHandle(handle), 0);
        this->ExpectFailed("a second CloseHandle");
    }
    EXPECT_TRUE(opened.has_value()) << "the rig lists no interface that opens";
    EXPECT_NE(platform.SetupDiDestroyDeviceInfoList(set), 0);
    this->ExpectCleared("SetupDiDestroyDeviceInfoList");
}

// The error is the call's, taken when it failed: whatever the thread's own error
// becomes afterwards (other code, the toolkit, the formatting of the words), the
// platform still tells the failure it recorded.
TYPED_TEST_P(ErrorContract, TheErrorIsTheCallsWhateverTheThreadDoesAfter) {
    auto& platform = this->Platform();
    device::SecurityRecord security;
    security.nLength = platform.SecurityRecordSize();
    EXPECT_EQ(platform.HidD_SetFeature(device::InvalidHandle, &security, 1), 0);
    const auto code = platform.GetLastError();
    const auto text = platform.LastErrorText();
    EXPECT_EQ(code, device::ErrorCode::InvalidHandle);
    this->rig_.DisturbTheThread();
    EXPECT_EQ(platform.GetLastError(), code);
    EXPECT_EQ(platform.LastErrorText(), text);
    EXPECT_EQ(platform.LastErrorText(), text) << "asked twice";

    // And a success stays a success, whatever the thread's error.
    device::ClassGuid guid;
    const device::Handle set = this->MakeSet(guid);
    ASSERT_NE(set, device::InvalidHandle);
    this->rig_.DisturbTheThread();
    this->ExpectCleared("SetupDiGetClassDevsA, the thread's error set since");
    EXPECT_NE(platform.SetupDiDestroyDeviceInfoList(set), 0);
}

REGISTER_TYPED_TEST_SUITE_P(ErrorContract, EveryCallOnAHandleNotItsOwnFailsAsAnInvalidHandle,
                            EachCallClearsTheErrorOfTheOneBefore, TheErrorIsTheCallsWhateverTheThreadDoesAfter);

}  // namespace zaprix::test
