// The USB side of the backend on the VM's kernel, with QEMU's emulated USB keyboard
// (on a UHCI controller, driven by usbhid): what a uhid board cannot show, since it
// has no USB parent. The expected values come from the device's own descriptor as
// the kernel keeps it in sysfs, read here independently of the backend.

#include "Guest.h"
#include "device/linux/HidrawPlatform.h"
#include "device/linux/HidrawSysfs.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace zaprix::vmtest {
namespace {

namespace fs = std::filesystem;
using device::Handle;
using device::InvalidHandle;
using device::linux_hid::HidrawSysfs;

// The serial the script gives QEMU's keyboard on its command line.
constexpr char16_t KeyboardSerial[] = u"ZQ-KBD-7";

struct UsbHid {
    std::string devPath;  // /dev/hidrawN
    fs::path usbDevice;
    std::vector<std::uint8_t> deviceDescriptor;  // the 18 bytes of the USB device descriptor
};

std::optional<UsbHid> FindUsbHid() {
    const HidrawSysfs sysfs;
    for (const auto& node : sysfs.Nodes()) {
        const auto hid = sysfs.HidDevice(node);
        if (!hid) continue;
        const auto usb = sysfs.UsbDevice(*hid);
        if (!usb) continue;
        std::ifstream in(*usb / "descriptors", std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() < 18) continue;
        bytes.resize(18);
        return UsbHid{"/dev/" + node, *usb, bytes};
    }
    return std::nullopt;
}

std::uint16_t Word(const std::vector<std::uint8_t>& d, std::size_t at) {
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}

std::u16string Text(const std::array<std::uint8_t, 201>& buffer) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < 100 && (buffer[i] | buffer[i + 1]) != 0; i += 2) {
        text.push_back(static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8)));
    }
    return text;
}

Handle Open(device::HidPlatform& platform, const std::string& path) {
    return platform.CreateFileA(path, device::Access::GenericRead | device::Access::GenericWrite,
                                device::Share::Read | device::Share::Write, nullptr, device::Disposition::OpenExisting,
                                device::FileFlags::None);
}

class UsbSuite : public ::testing::Test {
protected:
    void SetUp() override {
        // USB enumerates on its own after the modules load: wait for the node.
        std::optional<UsbHid> found;
        (void)WaitUntil([&] { return (found = FindUsbHid()).has_value(); }, std::chrono::seconds(20));
        ASSERT_TRUE(found.has_value()) << "no hidraw node with a USB parent: is QEMU's keyboard there?";
        usb = *found;
    }
    UsbHid usb;
};

TEST_F(UsbSuite, AttributesAndStringsOfAUsbHidInterface) {
    device::linux_hid::HidrawPlatform platform;
    const Handle h = Open(platform, usb.devPath);
    ASSERT_NE(h, InvalidHandle);
    device::HidAttributes attributes;
    ASSERT_NE(platform.HidD_GetAttributes(h, attributes), 0);
    EXPECT_EQ(attributes.VendorID, Word(usb.deviceDescriptor, 8));
    EXPECT_EQ(attributes.ProductID, Word(usb.deviceDescriptor, 10));
    EXPECT_EQ(attributes.VersionNumber, Word(usb.deviceDescriptor, 12));  // bcdDevice

    std::array<std::uint8_t, 201> buffer{};
    ASSERT_NE(platform.HidD_GetSerialNumberString(h, buffer.data(), 100), 0);
    EXPECT_EQ(Text(buffer), KeyboardSerial);

    // The manufacturer and product from sysfs, and the same strings fetched from the
    // device by index over usbfs: two ways to the same descriptors.
    buffer.fill(0);
    ASSERT_NE(platform.HidD_GetManufacturerString(h, buffer.data(), 100), 0);
    const std::u16string manufacturer = Text(buffer);
    EXPECT_FALSE(manufacturer.empty());
    buffer.fill(0);
    ASSERT_NE(platform.HidD_GetProductString(h, buffer.data(), 100), 0);
    const std::u16string product = Text(buffer);
    EXPECT_FALSE(product.empty());

    const std::uint8_t iManufacturer = usb.deviceDescriptor[14];
    const std::uint8_t iProduct = usb.deviceDescriptor[15];
    buffer.fill(0);
    ASSERT_NE(platform.HidD_GetIndexedString(h, iManufacturer, buffer.data(), 100), 0);
    EXPECT_EQ(Text(buffer), manufacturer);
    buffer.fill(0);
    ASSERT_NE(platform.HidD_GetIndexedString(h, iProduct, buffer.data(), 100), 0);
    EXPECT_EQ(Text(buffer), product);
    // A string the device does not have: the control transfer stalls, the query fails.
    EXPECT_EQ(platform.HidD_GetIndexedString(h, 42, buffer.data(), 100), 0);

    device::PreparsedHandle preparsed = device::NoPreparsedData;
    ASSERT_NE(platform.HidD_GetPreparsedData(h, preparsed), 0);
    device::HidCaps caps;
    ASSERT_NE(platform.HidP_GetCaps(preparsed, caps), 0);
    // A boot keyboard: 8-byte input report, 1-byte LED output report, each plus the ID byte.
    EXPECT_EQ(caps.InputReportByteLength, 9);
    EXPECT_EQ(caps.OutputReportByteLength, 2);
    EXPECT_NE(platform.HidD_FreePreparsedData(preparsed), 0);
    EXPECT_NE(platform.CloseHandle(h), 0);
}

// A user who may open the hidraw node but not the USB device node (the udev rule not
// applied to it): everything works but the indexed string, which fails instead of
// being made up.
TEST_F(UsbSuite, IndexedStringFailsWithoutAccessToTheUsbNode) {
    ASSERT_EQ(::chmod(usb.devPath.c_str(), 0666), 0);
    const std::uint8_t iManufacturer = usb.deviceDescriptor[14];
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 0;
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
        device::linux_hid::HidrawPlatform platform;
        const Handle h = Open(platform, usb.devPath);
        if (h == InvalidHandle) ::_exit(11);
        std::array<std::uint8_t, 201> buffer{};
        device::HidAttributes attributes;
        if (platform.HidD_GetAttributes(h, attributes) == 0) code |= 1 << 0;
        if (platform.HidD_GetSerialNumberString(h, buffer.data(), 100) == 0) code |= 1 << 1;
        if (platform.HidD_GetManufacturerString(h, buffer.data(), 100) == 0) code |= 1 << 2;
        if (platform.HidD_GetIndexedString(h, iManufacturer, buffer.data(), 100) != 0) code |= 1 << 3;
        (void)platform.CloseHandle(h);
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(usb.devPath.c_str(), 0600);
    ASSERT_TRUE(WIFEXITED(status));
    // Bits: 0 attributes failed, 1 serial failed, 2 manufacturer failed, 3 the indexed
    // string was given; 10 and 11: the child could not drop root or open the node.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zaprix::vmtest
