// The parts of the backend that sysfs decides, on a laid-out tree. What needs a real
// hidraw node (its ioctls and reads) is shown on the kernel by the VM test.

#include "BoardStrings.h"
#include "FakeSysfs.h"
#include "device/BoardMatch.h"
#include "device/Enumeration.h"
#include "device/linux/HidrawPlatform.h"
#include "device/linux/HidString.h"
#include "device/linux/HidrawSysfs.h"
#include "protocol/DeviceText.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zaprix::test {
namespace {

using device::Handle;
using device::InvalidHandle;
using device::linux_hid::HidrawPlatform;
using device::linux_hid::HidrawSysfs;

const char* const BoardUevent = "DRIVER=hid-generic\nHID_ID=0003:00005E3A:00001140\nHID_NAME=ZAPRIX\n"
                                "HID_PHYS=usb-0000:00:14.0-2/input0\nHID_UNIQ=ZX-000123\nMODALIAS=hid:b0003\n";

FakeHid UsbBoard(unsigned number) {
    FakeHid hid;
    hid.number = number;
    hid.uevent = BoardUevent;
    hid.manufacturer = "Z\xC3\xA4prix Works";
    hid.product = "ZAPRIX USB input interface";
    return hid;
}

TEST(HidrawSysfs, NodesSortByNumberNotByName) {
    FakeSysfs tree;
    for (unsigned n : {10u, 2u, 1u}) tree.Add(UsbBoard(n));
    EXPECT_EQ(HidrawSysfs(tree.Sys()).Nodes(), (std::vector<std::string>{"hidraw1", "hidraw2", "hidraw10"}));
    EXPECT_TRUE(HidrawSysfs(tree.Sys() / "nowhere").Nodes().empty());
}

struct SerialCase {
    const char* name;
    std::string uevent;
    std::optional<std::string> serial;
};

TEST(HidrawSysfs, SerialFromHidUniq) {
    const std::vector<SerialCase> cases = {
        {"present", BoardUevent, "ZX-000123"},
        {"last line without newline", "HID_NAME=x\nHID_UNIQ=77", "77"},
        {"empty is no serial", "HID_NAME=x\nHID_UNIQ=\n", std::nullopt},
        {"absent", "HID_NAME=x\n", std::nullopt},
        {"other keys that end alike", "XHID_UNIQ=1\nHID_UNIQUE=2\n", std::nullopt},
        // A device named "Evil\nHID_UNIQ=SPOOFED": its name's second line comes before
        // the kernel's own HID_UNIQ line.
        {"a key inside the name", "HID_ID=0003:00005E3A:00001140\nHID_NAME=Evil\nHID_UNIQ=SPOOFED\n"
                                  "HID_PHYS=usb-1/input0\nHID_UNIQ=ZX-REAL\nMODALIAS=hid:b0003\n", "ZX-REAL"},
    };
    for (const auto& c : cases) {
        FakeSysfs tree;
        FakeHid hid = UsbBoard(0);
        hid.uevent = c.uevent;
        tree.Add(hid);
        EXPECT_EQ(HidrawSysfs(tree.Sys()).Serial(tree.HidDeviceDir(0)), c.serial) << c.name;
    }
}

TEST(HidrawSysfs, IdentityFromTheDeviceDirectorysName) {
    using device::linux_hid::HidIdentity;
    const std::vector<std::pair<const char*, std::optional<HidIdentity>>> cases = {
        {"/sys/devices/x/0003:5E3A:1140.0001", HidIdentity{0x0003, 0x5E3A, 0x1140}},
        {"/sys/devices/x/0005:046D:B016.000A", HidIdentity{0x0005, 0x046D, 0xB016}},
        {"/sys/devices/x/0003:5E3A:1140", std::nullopt},
        {"/sys/devices/x/0003-5E3A-1140.0001", std::nullopt},
        {"/sys/devices/x/00G3:5E3A:1140.0001", std::nullopt},
    };
    for (const auto& [path, identity] : cases) EXPECT_EQ(HidrawSysfs::Identity(path), identity) << path;
}

// USB strings, the version and the tag request come only from the HID device's own USB
// device: the parent of its interface, on the USB bus. A Bluetooth device behind a USB
// adapter has the adapter further up, which is not its own.
TEST(HidrawSysfs, UsbDeviceOnlyTheInterfacesParentOnTheUsbBus) {
    struct Case {
        const char* name;
        std::uint16_t bus;
        std::string belowInterface;
        bool found;
    };
    for (const Case& c : {Case{"USB HID device", 0x0003, "", true},
                          Case{"Bluetooth behind a USB adapter", 0x0005, "bluetooth/hci0/hci0:256", false},
                          Case{"USB bus but deeper than an interface", 0x0003, "extra", false},
                          Case{"another bus straight under an interface", 0x0018, "", false}}) {
        FakeSysfs tree;
        FakeHid hid = UsbBoard(0);
        hid.bus = c.bus;
        hid.belowInterface = c.belowInterface;
        hid.bcdDevice = "0199";
        hid.inputVersion = "0120";
        tree.Add(hid);
        const HidrawSysfs sysfs(tree.Sys());
        EXPECT_EQ(sysfs.UsbDevice(tree.HidDeviceDir(0)).has_value(), c.found) << c.name;
        EXPECT_EQ(sysfs.VersionNumber(tree.HidDeviceDir(0)), c.found ? 0x0199 : 0x0120) << c.name;
    }
    // A USB device directory that lost its attributes (it is going) is not taken.
    FakeSysfs tree;
    tree.Add(UsbBoard(0));
    const auto usb = tree.HidDeviceDir(0).parent_path().parent_path();
    std::filesystem::remove(usb / "devnum");
    EXPECT_FALSE(HidrawSysfs(tree.Sys()).UsbDevice(tree.HidDeviceDir(0)).has_value());
}

TEST(HidrawSysfs, VersionFromUsbParentElseInputDevice) {
    FakeSysfs tree;
    FakeHid usb = UsbBoard(0);
    usb.bcdDevice = "0130";
    usb.inputVersion = "0999";  // the USB device's own value wins
    tree.Add(usb);
    FakeHid virtualBoard = UsbBoard(1);
    virtualBoard.usb = false;
    virtualBoard.inputVersion = "0110";
    tree.Add(virtualBoard);
    FakeHid bare = UsbBoard(2);
    bare.usb = false;
    tree.Add(bare);
    const HidrawSysfs sysfs(tree.Sys());
    EXPECT_EQ(sysfs.VersionNumber(tree.HidDeviceDir(0)), 0x0130);
    EXPECT_EQ(sysfs.VersionNumber(tree.HidDeviceDir(1)), 0x0110);
    EXPECT_EQ(sysfs.VersionNumber(tree.HidDeviceDir(2)), std::nullopt);
    EXPECT_FALSE(sysfs.UsbDevice(tree.HidDeviceDir(1)).has_value());
}

TEST(HidrawSysfs, UsbfsNodeFromBusAndDeviceNumbers) {
    FakeSysfs tree;
    FakeHid hid = UsbBoard(0);
    hid.busnum = 3;
    hid.devnum = 17;
    tree.Add(hid);
    const HidrawSysfs sysfs(tree.Sys());
    const auto usb = sysfs.UsbDevice(tree.HidDeviceDir(0));
    ASSERT_TRUE(usb.has_value());
    EXPECT_EQ(sysfs.UsbfsNode(*usb), "bus/usb/003/017");
}

class HidrawPlatformTest : public ::testing::Test {
protected:
    FakeSysfs tree;
    std::unique_ptr<HidrawPlatform> platform;
    device::ClassGuid guid;

    void Make() {
        platform = std::make_unique<HidrawPlatform>(tree.Sys(), tree.Dev());
        platform->HidD_GetHidGuid(guid);
    }
    Handle Open(const std::string& node, std::uint32_t flags = device::FileFlags::None) {
        return platform->CreateFileA((tree.Dev() / node).string(),
                                     device::Access::GenericRead | device::Access::GenericWrite,
                                     device::Share::Read | device::Share::Write, nullptr,
                                     device::Disposition::OpenExisting, flags);
    }
    std::string Path(Handle set, std::uint32_t index) {
        device::InterfaceRecord record;
        record.cbSize = platform->InterfaceRecordSize();
        if (platform->SetupDiEnumDeviceInterfaces(set, guid, index, record) == 0) return "<end>";
        std::uint32_t required = 0;
        EXPECT_EQ(platform->SetupDiGetDeviceInterfaceDetailA(set, record, nullptr, 0, &required), 0);
        std::vector<std::uint8_t> detail(required, 0xFF);
        const std::uint32_t sizeField = platform->DetailRecordSize();
        std::memcpy(detail.data(), &sizeField, 4);
        EXPECT_NE(platform->SetupDiGetDeviceInterfaceDetailA(set, record, detail.data(), required, &required), 0);
        return reinterpret_cast<const char*>(detail.data() + 4);
    }
    std::u16string Text(const std::array<std::uint8_t, 100>& buffer) {
        std::u16string text;
        for (std::size_t i = 0; i + 1 < buffer.size() && (buffer[i] | buffer[i + 1]) != 0; i += 2) {
            text.push_back(static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8)));
        }
        return text;
    }
};

TEST_F(HidrawPlatformTest, EnumeratesNodesInNumberOrderAsDevPaths) {
    for (unsigned n : {11u, 3u}) tree.Add(UsbBoard(n));
    Make();
    const Handle set = platform->SetupDiGetClassDevsA(guid, device::Digcf::Present | device::Digcf::DeviceInterface);
    ASSERT_NE(set, InvalidHandle);
    EXPECT_EQ(Path(set, 0), (tree.Dev() / "hidraw3").string());
    EXPECT_EQ(Path(set, 1), (tree.Dev() / "hidraw11").string());
    EXPECT_EQ(Path(set, 2), "<end>");
    EXPECT_EQ(platform->OpenSetCount(), 1u);
    EXPECT_NE(platform->SetupDiDestroyDeviceInfoList(set), 0);
    EXPECT_EQ(platform->SetupDiDestroyDeviceInfoList(set), 0);
    EXPECT_EQ(platform->OpenSetCount(), 0u);
}

TEST_F(HidrawPlatformTest, RecordSizesAreChecked) {
    tree.Add(UsbBoard(0));
    Make();
    const Handle set = platform->SetupDiGetClassDevsA(guid, 0);
    device::InterfaceRecord record;
    record.cbSize = 28;  // not this platform's
    EXPECT_EQ(platform->SetupDiEnumDeviceInterfaces(set, guid, 0, record), 0);
    record.cbSize = platform->InterfaceRecordSize();
    ASSERT_NE(platform->SetupDiEnumDeviceInterfaces(set, guid, 0, record), 0);

    std::uint32_t required = 0;
    (void)platform->SetupDiGetDeviceInterfaceDetailA(set, record, nullptr, 0, &required);
    std::vector<std::uint8_t> detail(required, 0);
    const std::uint32_t wrongSize = 8;
    std::memcpy(detail.data(), &wrongSize, 4);
    EXPECT_EQ(platform->SetupDiGetDeviceInterfaceDetailA(set, record, detail.data(), required, nullptr), 0);
    const std::uint32_t sizeField = platform->DetailRecordSize();
    std::memcpy(detail.data(), &sizeField, 4);
    // One byte short of the path's terminator: refused, nothing written past it.
    EXPECT_EQ(platform->SetupDiGetDeviceInterfaceDetailA(set, record, detail.data(), required - 1, nullptr), 0);
    EXPECT_EQ(detail[4], 0);
    (void)platform->SetupDiDestroyDeviceInfoList(set);
}

TEST_F(HidrawPlatformTest, OtherClassGivesNoSet) {
    Make();
    device::ClassGuid other = guid;
    other.bytes[0] ^= 1;
    EXPECT_EQ(platform->SetupDiGetClassDevsA(other, 0), InvalidHandle);
}

TEST_F(HidrawPlatformTest, HandlesNeverCloseWhatIsNotTheirs) {
    tree.Add(UsbBoard(0));
    Make();
    EXPECT_EQ(platform->CloseHandle(InvalidHandle), 0);
    EXPECT_EQ(Open("hidraw9"), InvalidHandle);  // no such node

    // A descriptor of someone else's stays open through a CloseHandle of its value.
    const int foreign = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(foreign, 0);
    EXPECT_EQ(platform->CloseHandle(static_cast<Handle>(foreign)), 0);
    EXPECT_NE(::fcntl(foreign, F_GETFD), -1);
    ::close(foreign);

    const Handle file = Open("hidraw0", device::FileFlags::Overlapped);
    ASSERT_NE(file, InvalidHandle);
    EXPECT_NE(::fcntl(static_cast<int>(file), F_GETFL) & O_NONBLOCK, 0);
    const Handle set = platform->SetupDiGetClassDevsA(guid, 0);
    const Handle event = platform->CreateEventA(nullptr, true, true, "");
    const Handle event2 = platform->CreateEventA(nullptr, true, true, "");
    for (const Handle object : {set, event, event2}) {
        EXPECT_NE(object, InvalidHandle);
        EXPECT_NE(object, file);
        EXPECT_GT(object, Handle{0x7FFFFFFF});  // no descriptor can have this value
    }
    EXPECT_NE(event, event2);
    EXPECT_EQ(platform->EventCount(), 2u);
    EXPECT_EQ(platform->CloseHandle(set), 0);  // a set is destroyed, not closed
    EXPECT_EQ(platform->OpenSetCount(), 1u);
    EXPECT_NE(platform->CloseHandle(event), 0);
    EXPECT_EQ(platform->EventCount(), 1u);

    EXPECT_EQ(platform->OpenFileCount(), 1u);
    EXPECT_NE(platform->CloseHandle(file), 0);
    EXPECT_EQ(platform->CloseHandle(file), 0);  // twice: the second finds nothing
    EXPECT_EQ(platform->OpenFileCount(), 0u);
    (void)platform->SetupDiDestroyDeviceInfoList(set);
}

TEST_F(HidrawPlatformTest, StringsFromSysfsAsUtf16) {
    tree.Add(UsbBoard(0));
    Make();
    const Handle file = Open("hidraw0");
    ASSERT_NE(file, InvalidHandle);
    std::array<std::uint8_t, 100> buffer{};
    ASSERT_NE(platform->HidD_GetSerialNumberString(file, buffer.data(), 100), 0);
    EXPECT_EQ(Text(buffer), u"ZX-000123");
    buffer.fill(0);
    ASSERT_NE(platform->HidD_GetManufacturerString(file, buffer.data(), 100), 0);
    EXPECT_EQ(Text(buffer), u"Z\u00E4prix Works");
    buffer.fill(0);
    ASSERT_NE(platform->HidD_GetProductString(file, buffer.data(), 100), 0);
    EXPECT_EQ(Text(buffer), u"ZAPRIX USB input interface");
    // The usbfs node here is a plain file: the control transfer fails, and so does
    // the query, rather than inventing a tag.
    EXPECT_EQ(platform->HidD_GetIndexedString(file, 42, buffer.data(), 100), 0);
    (void)platform->CloseHandle(file);
}

TEST_F(HidrawPlatformTest, StringsTheSystemDoesNotHaveFail) {
    FakeHid virtualBoard = UsbBoard(0);
    virtualBoard.usb = false;
    virtualBoard.uevent = "HID_NAME=x\nHID_UNIQ=\n";
    tree.Add(virtualBoard);
    FakeHid noStrings = UsbBoard(1);
    noStrings.manufacturer.reset();
    noStrings.product.reset();
    tree.Add(noStrings);
    Make();
    std::array<std::uint8_t, 100> buffer{};
    for (const char* node : {"hidraw0", "hidraw1"}) {
        const Handle file = Open(node);
        ASSERT_NE(file, InvalidHandle);
        EXPECT_EQ(platform->HidD_GetManufacturerString(file, buffer.data(), 100), 0) << node;
        EXPECT_EQ(platform->HidD_GetProductString(file, buffer.data(), 100), 0) << node;
        EXPECT_EQ(platform->HidD_GetIndexedString(file, 42, buffer.data(), 100), 0) << node;
        (void)platform->CloseHandle(file);
    }
    const Handle file = Open("hidraw0");
    EXPECT_EQ(platform->HidD_GetSerialNumberString(file, buffer.data(), 100), 0);
    (void)platform->CloseHandle(file);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.end()), std::vector<std::uint8_t>(100, 0));
}

TEST_F(HidrawPlatformTest, CallsOnUnknownHandlesFail) {
    Make();
    std::array<std::uint8_t, 65> buffer{};
    device::HidAttributes attributes;
    device::PreparsedHandle preparsed = device::NoPreparsedData;
    device::HidCaps caps;
    std::uint32_t read = 0;
    for (const Handle h : {InvalidHandle, Handle{0}, Handle{5}}) {
        EXPECT_EQ(platform->HidD_GetAttributes(h, attributes), 0);
        EXPECT_EQ(platform->HidD_GetSerialNumberString(h, buffer.data(), 100), 0);
        EXPECT_EQ(platform->HidD_GetPreparsedData(h, preparsed), 0);
        EXPECT_EQ(platform->HidD_SetFeature(h, buffer.data(), 65), 0);
        EXPECT_EQ(platform->HidD_GetFeature(h, buffer.data(), 65), 0);
        EXPECT_EQ(platform->ReadFile(h, buffer.data(), 65, &read, nullptr), 0);
        // Not a read left pending: a link whose read handle never opened is lost.
        EXPECT_EQ(platform->GetLastError(), device::ErrorCode::InvalidHandle);
    }
    EXPECT_EQ(platform->HidP_GetCaps(device::NoPreparsedData, caps), 0);
    EXPECT_EQ(platform->HidD_FreePreparsedData(device::NoPreparsedData), 0);
}

// The scan on the backend: which nodes are opened and asked, pass after pass.
class HidrawScan : public HidrawPlatformTest {
protected:
    struct Hotplug : device::linux_hid::HotplugSource {
        std::uint64_t* pending;
        explicit Hotplug(std::uint64_t* p) : pending(p) {}
        std::uint64_t Drain() override { return std::exchange(*pending, 0); }
    };

    void MakeWithHotplug() {
        platform = std::make_unique<HidrawPlatform>(tree.Sys(), tree.Dev(), std::make_unique<Hotplug>(&events));
        platform->HidD_GetHidGuid(guid);
    }
    std::vector<std::string> Pass() {
        device::HidLink link;
        std::vector<std::string> serials;
        device::EnumerationPass(*platform, link, [&serials](const device::InterfaceFinding& board) {
            serials.push_back(*board.serial);
            return device::BoardAction::Close;
        });
        EXPECT_EQ(platform->OpenFileCount(), 0u);
        EXPECT_EQ(platform->OpenSetCount(), 0u);
        return serials;
    }
    static FakeHid Device(unsigned number, std::uint16_t vendor, std::uint16_t product, const char* serial) {
        FakeHid hid = UsbBoard(number);
        hid.vendor = vendor;
        hid.productId = product;
        hid.uevent = std::string("HID_NAME=x\nHID_UNIQ=") + serial + "\n";
        hid.devnum = 4 + number;
        return hid;
    }
    // Word is looked for once in a tick's time.
    static void NextTick() { std::this_thread::sleep_for(HidrawPlatform::ListenInterval + std::chrono::milliseconds(5)); }
    std::uint64_t events = 0;
};

// Another vendor's node is never opened; one of the board's vendor that proved not to
// be a board (no tag, outside the product ranges) is opened and asked once while it
// stays, and again once it comes back as a new device. The listing is the same.
TEST_F(HidrawScan, OpensOnlyWhatMayBeABoardAndAsksEachDeviceOnce) {
    tree.Add(Device(0, 0x1234, 0x1140, "KEY-1"));      // a security key, say
    tree.Add(Device(1, 0x5E3A, 0x2000, "NOT-A-BOARD"));  // the vendor's, outside both ranges
    tree.Add(Device(2, 0x5E3A, 0x1140, "ZX-1"));         // a board, by its product ID
    Make();
    EXPECT_EQ(Pass(), std::vector<std::string>{"ZX-1"});
    EXPECT_EQ(platform->NodeOpens(), 2u);
    EXPECT_EQ(platform->UsbStringRequests(), 2u);
    EXPECT_EQ(Pass(), std::vector<std::string>{"ZX-1"});
    EXPECT_EQ(platform->NodeOpens(), 3u);  // the board alone
    EXPECT_EQ(platform->UsbStringRequests(), 2u);

    tree.Readdress(1, 40);
    EXPECT_EQ(Pass(), std::vector<std::string>{"ZX-1"});
    EXPECT_EQ(platform->NodeOpens(), 5u);
    EXPECT_EQ(platform->UsbStringRequests(), 3u);
}

// The tag request goes only to the USB device the HID device names: a usbfs node whose
// device descriptor is another device's (the address reused) is not asked.
TEST_F(HidrawScan, TagRequestOnlyToTheDeviceTheDescriptorNames) {
    FakeHid stranger = Device(0, 0x5E3A, 0x2000, "S");
    stranger.usbfsVendor = 0x1D6B;  // a hub took the address
    tree.Add(stranger);
    FakeHid otherProduct = Device(1, 0x5E3A, 0x2000, "T");
    otherProduct.usbfsProduct = 0x2001;
    tree.Add(otherProduct);
    Make();
    for (const char* node : {"hidraw0", "hidraw1"}) {
        const Handle file = Open(node);
        ASSERT_NE(file, InvalidHandle);
        std::array<std::uint8_t, 100> buffer{};
        EXPECT_EQ(platform->HidD_GetIndexedString(file, 42, buffer.data(), 100), 0) << node;
        (void)platform->CloseHandle(file);
    }
    EXPECT_EQ(platform->UsbStringRequests(), 0u);
}

// Each kind of board string as the kernel leaves it in sysfs: the node's uniq cut to the
// kernel's 63 bytes, the USB device's serial, manufacturer and product whole. Listed
// whole, picked by its text, and the strings read whole with the program's buffer.
TEST_F(HidrawScan, BoardStringsWholeFromWhatTheKernelKeeps) {
    const auto& strings = BoardStrings();
    for (unsigned i = 0; i < strings.size(); ++i) {
        const std::string& text = strings[i].kernelUtf8;
        FakeHid board = Device(i, 0x5E3A, 0x1140, device::linux_hid::KernelUniq(text).c_str());
        board.usbSerial = board.manufacturer = board.product = text;
        tree.Add(board);
    }
    Make();
    std::vector<std::string> texts;
    for (const auto& s : strings) texts.push_back(s.kernelUtf8);
    EXPECT_EQ(Pass(), texts);
    for (unsigned i = 0; i < strings.size(); ++i) {
        SCOPED_TRACE(strings[i].name);
        device::HidLink link;
        ASSERT_TRUE(device::ConnectBoard(*platform, link, texts[i]));
        EXPECT_EQ(link.DevicePath, (tree.Dev() / ("hidraw" + std::to_string(i))).string());
        for (const auto query : {&HidrawPlatform::HidD_GetManufacturerString, &HidrawPlatform::HidD_GetProductString}) {
            std::array<std::uint8_t, device::StringBufferSize> buffer{};
            ASSERT_NE((platform.get()->*query)(link.ReadHandle, buffer.data(), device::StringQueryLength), 0);
            EXPECT_EQ(protocol::DeviceText(buffer), texts[i]);
        }
        for (const Handle h : {link.FeatureHandle, link.ReadHandle, link.ReadEvent}) (void)platform->CloseHandle(h);
    }
}

// A uniq that fills the kernel's field keeps its own text when the USB device above
// holds a serial that does not begin so: it is not this node's board.
TEST_F(HidrawScan, AFullUniqIsWidenedOnlyByItsOwnSerial) {
    const std::string full(63, 'U');
    FakeHid board = Device(0, 0x5E3A, 0x1140, full.c_str());
    board.usbSerial = std::string(62, 'U') + "V" + std::string(20, 'W');
    tree.Add(board);
    FakeHid shortOne = Device(1, 0x5E3A, 0x1140, "ZX-7");
    shortOne.usbSerial = "ZX-7 and more";
    tree.Add(shortOne);
    Make();
    EXPECT_EQ(Pass(), (std::vector<std::string>{full, "ZX-7"}));
}

// With word of arrivals and removals the listing of sysfs is kept until a node comes
// or goes; without it every pass lists sysfs, as a board must still be found.
TEST_F(HidrawScan, ListingKeptUntilANodeArrivesOrLeaves) {
    tree.Add(Device(0, 0x1234, 0x0001, "KEY-1"));
    MakeWithHotplug();
    EXPECT_TRUE(platform->DeviceNotifications());
    EXPECT_TRUE(Pass().empty());
    EXPECT_TRUE(Pass().empty());
    EXPECT_EQ(platform->ListingReads(), 1u);
    EXPECT_EQ(platform->NodeOpens(), 0u);

    const auto devTime = std::filesystem::last_write_time(tree.Dev());
    tree.Add(Device(1, 0x5E3A, 0x1140, "ZX-1"));
    std::filesystem::last_write_time(tree.Dev(), devTime);
    NextTick();
    EXPECT_TRUE(Pass().empty());  // not yet told
    events = 1;
    NextTick();
    EXPECT_EQ(platform->DeviceChanges(), 1u);
    EXPECT_EQ(Pass(), std::vector<std::string>{"ZX-1"});
    EXPECT_EQ(platform->ListingReads(), 2u);
    EXPECT_EQ(platform->DeviceChanges(), 1u);

    // Where no word comes, a node appearing in the dev root is still seen.
    tree.Add(Device(2, 0x5E3A, 0x1141, "ZX-2"));
    NextTick();
    EXPECT_EQ(Pass(), (std::vector<std::string>{"ZX-1", "ZX-2"}));
    EXPECT_EQ(platform->ListingReads(), 3u);

    Make();  // no word of changes
    EXPECT_FALSE(platform->DeviceNotifications());
    EXPECT_EQ(Pass().size(), 2u);
    EXPECT_EQ(Pass().size(), 2u);
    EXPECT_EQ(platform->ListingReads(), 2u);
    EXPECT_EQ(platform->DeviceChanges(), 0u);
}

// A node that comes with no word of it within the grace: the word does not reach the
// program, and the platform says from then on that it tells nothing (so the window
// polls) and keeps no listing. A word that comes late, within the grace, is still word.
TEST_F(HidrawScan, ANodeThatCameUntoldPastTheGraceEndsTheTrustInTheWord) {
    tree.Add(Device(0, 0x1234, 0x0001, "KEY-1"));
    MakeWithHotplug();
    EXPECT_TRUE(Pass().empty());

    tree.Add(Device(1, 0x5E3A, 0x1140, "ZX-1"));  // seen by the dev root's time alone
    NextTick();
    EXPECT_EQ(Pass(), std::vector<std::string>{"ZX-1"});
    events = 1;  // late, but within the grace
    std::this_thread::sleep_for(HidrawPlatform::WordGrace + std::chrono::milliseconds(100));
    (void)platform->DeviceChanges();
    EXPECT_TRUE(platform->DeviceNotifications());

    tree.Add(Device(2, 0x5E3A, 0x1141, "ZX-2"));
    NextTick();
    EXPECT_EQ(Pass(), (std::vector<std::string>{"ZX-1", "ZX-2"}));
    EXPECT_TRUE(platform->DeviceNotifications());  // its word may still come
    std::this_thread::sleep_for(HidrawPlatform::WordGrace + std::chrono::milliseconds(100));
    (void)platform->DeviceChanges();
    EXPECT_FALSE(platform->DeviceNotifications());
    const auto reads = platform->ListingReads();
    EXPECT_EQ(Pass().size(), 2u);
    EXPECT_EQ(Pass().size(), 2u);
    EXPECT_EQ(platform->ListingReads(), reads + 2);
}

}  // namespace
}  // namespace zaprix::test
