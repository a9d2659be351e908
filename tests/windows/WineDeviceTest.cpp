// What the backend reads from Wine's virtual mouse and keyboard: the same queries the
// application makes of a board, translated to our records and back.

#include "WineHid.h"
#include "device/BoardMatch.h"
#include "device/Enumeration.h"
#include "device/windows/WindowsPlatform.h"
#include "protocol/DeviceText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <set>
#include <span>
#include <utility>

namespace zaprix::test {
namespace {

using namespace zaprix::device;

constexpr std::uint8_t Canary = 0xA5;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

class WineDevice : public testing::Test {
protected:
    void SetUp() override {
        if (!RunningUnderWine()) GTEST_SKIP() << "needs Wine's virtual HID devices";
        paths_ = HidDevicePaths(platform_);
        // Wine's mouse and keyboard; without them every test here would pass vacuously.
        ASSERT_GE(paths_.size(), 2u);
    }

    win::WindowsPlatform platform_;
    std::vector<std::string> paths_;
};

TEST_F(WineDevice, AttributesAndReportLengthsOfEachDevice) {
    std::set<std::pair<std::uint16_t, std::uint16_t>> usages;
    std::set<std::uint16_t> products;
    for (const std::string& path : paths_) {
        SCOPED_TRACE(path);
        HidLink link;
        link.FeatureHandle = OpenDevice(platform_, path, FileFlags::None);
        ASSERT_NE(link.FeatureHandle, InvalidHandle);

        link.Attributes.Size = 12;
        ASSERT_NE(platform_.HidD_GetAttributes(link.FeatureHandle, link.Attributes), 0);
        EXPECT_EQ(link.Attributes.VendorID, WineVendorId);
        products.insert(link.Attributes.ProductID);

        // As a connection learns a board's lengths.
        QueryReportLengths(platform_, link);
        // The last call the query makes frees the preparsed data.
        EXPECT_EQ(platform_.GetLastError(), ErrorCode::None)
            << "freeing the preparsed data failed: " << platform_.LastErrorText();
        EXPECT_EQ(link.PreparsedData, NoPreparsedData);
        EXPECT_GT(link.Capabilities.InputReportByteLength, 1) << "a report ID and at least one byte";
        usages.insert({link.Capabilities.UsagePage, link.Capabilities.Usage});

        EXPECT_NE(platform_.CloseHandle(link.FeatureHandle), 0);
    }
    EXPECT_EQ(products.size(), paths_.size()) << "two interfaces gave the same attributes";
    // Generic desktop: a mouse (2) and a keyboard (6).
    EXPECT_TRUE(usages.count({0x01, 0x02}) == 1 && usages.count({0x01, 0x06}) == 1)
        << "usages read: " << testing::PrintToString(usages);
}

// Each string the application reads, given the length the enumeration and the
// settings panel give (room for a descriptor's 126 code units and the terminator),
// in a buffer that goes on past it.
TEST_F(WineDevice, StringsAreTheDevicesOwnAndStayInTheirBuffer) {
    using Query = Result (HidPlatform::*)(Handle, void*, std::uint32_t);
    const std::array<std::pair<const char*, Query>, 3> queries{{
        {"serial number", &HidPlatform::HidD_GetSerialNumberString},
        {"manufacturer", &HidPlatform::HidD_GetManufacturerString},
        {"product", &HidPlatform::HidD_GetProductString},
    }};
    std::set<std::string> productNames;
    for (const std::string& path : paths_) {
        const Handle device = OpenDevice(platform_, path, FileFlags::Overlapped);  // as ReadHandle
        ASSERT_NE(device, InvalidHandle);
        PreparsedHandle preparsed = NoPreparsedData;
        HidCaps caps;
        ASSERT_NE(platform_.HidD_GetPreparsedData(device, preparsed), 0);
        ASSERT_NE(platform_.HidP_GetCaps(preparsed, caps), 0);
        EXPECT_NE(platform_.HidD_FreePreparsedData(preparsed), 0);

        for (const auto& [name, query] : queries) {
            SCOPED_TRACE(path + ": " + name);
            std::array<std::uint8_t, StringQueryLength + 100> buffer{};
            std::fill(buffer.begin() + StringQueryLength, buffer.end(), Canary);
            ASSERT_NE((platform_.*query)(device, buffer.data(), StringQueryLength), 0);
            const std::string text = protocol::DeviceText(std::span(buffer.data(), StringQueryLength));
            EXPECT_FALSE(text.empty());
            // Wine's names are ASCII: one code unit a character, then the terminator.
            EXPECT_EQ(buffer[2 * text.size()], 0) << "not NUL-terminated within its length";
            EXPECT_EQ(buffer[2 * text.size() + 1], 0);
            EXPECT_TRUE(std::all_of(buffer.begin() + StringQueryLength, buffer.end(),
                                    [](std::uint8_t b) { return b == Canary; }))
                << "written past the length it was given";
            if (query == &HidPlatform::HidD_GetProductString) {
                productNames.insert(text);
                // The name matches what the report descriptor says the device is.
                if (caps.Usage == 0x02) {
                    EXPECT_NE(Lower(text).find("mouse"), std::string::npos) << text;
                }
                if (caps.Usage == 0x06) {
                    EXPECT_NE(Lower(text).find("keyboard"), std::string::npos) << text;
                }
            }
        }
        EXPECT_NE(platform_.CloseHandle(device), 0);
    }
    EXPECT_EQ(productNames.size(), paths_.size());
}

// A query the device cannot answer fails, and the caller's buffer keeps what it held:
// no partial or made-up text. Wine's devices have no string 42 (the board's model
// tag; error 50 under Wine) and no feature reports, and no string fits in 6 bytes.
TEST_F(WineDevice, QueriesThatFailLeaveTheBufferAlone) {
    struct Case {
        const char* name;
        std::uint32_t length;
        Result (*query)(HidPlatform&, Handle, std::uint8_t*, std::uint32_t);
    };
    const std::array<Case, 4> cases{{
        {"indexed string 42", StringQueryLength,
         [](HidPlatform& p, Handle h, std::uint8_t* b, std::uint32_t n) { return p.HidD_GetIndexedString(h, 42, b, n); }},
        {"product string in 6 bytes", 6,
         [](HidPlatform& p, Handle h, std::uint8_t* b, std::uint32_t n) { return p.HidD_GetProductString(h, b, n); }},
        {"feature report", 8,
         [](HidPlatform& p, Handle h, std::uint8_t* b, std::uint32_t n) { return p.HidD_GetFeature(h, b, n); }},
        {"feature report sent", 8,
         [](HidPlatform& p, Handle h, std::uint8_t* b, std::uint32_t n) { return p.HidD_SetFeature(h, b, n); }},
    }};
    for (const std::string& path : paths_) {
        const Handle device = OpenDevice(platform_, path, FileFlags::None);
        ASSERT_NE(device, InvalidHandle);
        for (const Case& c : cases) {
            SCOPED_TRACE(path + ": " + c.name);
            std::array<std::uint8_t, StringQueryLength> buffer;
            buffer.fill(Canary);
            buffer[0] = 0;  // report ID, for the feature reports
            const auto before = buffer;
            EXPECT_EQ(c.query(platform_, device, buffer.data(), c.length), 0);
            EXPECT_EQ(buffer, before);
        }
        EXPECT_NE(platform_.CloseHandle(device), 0);
    }
}

// The device path through the detail record, as the enumeration reads it: the first
// query only reports the length, and a buffer shorter than that is neither filled
// nor written beyond the length it was declared with.
TEST_F(WineDevice, DetailRecordHoldsThePathWithinItsLength) {
    ClassGuid hidGuid;
    platform_.HidD_GetHidGuid(hidGuid);
    const Handle set = platform_.SetupDiGetClassDevsA(hidGuid, Digcf::Present | Digcf::DeviceInterface);
    InterfaceRecord record;
    record.cbSize = platform_.InterfaceRecordSize();
    ASSERT_NE(platform_.SetupDiEnumDeviceInterfaces(set, hidGuid, 0, record), 0);

    std::uint32_t required = 0;
    EXPECT_EQ(platform_.SetupDiGetDeviceInterfaceDetailA(set, record, nullptr, 0, &required), 0);
    EXPECT_EQ(required, 4 + paths_.front().size() + 1);

    const std::uint32_t sizeField = platform_.DetailRecordSize();
    std::vector<std::uint8_t> shortBuffer(required + 8, Canary);
    std::memcpy(shortBuffer.data(), &sizeField, 4);
    const auto before = shortBuffer;
    EXPECT_EQ(platform_.SetupDiGetDeviceInterfaceDetailA(set, record, shortBuffer.data(), required - 1, &required), 0);
    EXPECT_EQ(shortBuffer, before);

    std::vector<std::uint8_t> buffer(required + 8, Canary);
    std::memcpy(buffer.data(), &sizeField, 4);
    ASSERT_NE(platform_.SetupDiGetDeviceInterfaceDetailA(set, record, buffer.data(), required, &required), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data() + 4)), paths_.front());
    EXPECT_TRUE(std::all_of(buffer.begin() + required, buffer.end(), [](std::uint8_t b) { return b == Canary; }));
    EXPECT_NE(platform_.SetupDiDestroyDeviceInfoList(set), 0);
}

}  // namespace
}  // namespace zaprix::test
