/*
 * Lays out on disk the directories, attribute files and symlinks that a hidraw backend reads, so
 * tests can run without hardware. The constructor makes the bare roots and Add hangs one HID
 * device into them. HidDeviceDir and Readdress later find that device by following the links Add
 * made, so its number must have been added first. Only the root path is kept in memory: the tree
 * itself is the state, and it goes with the object.
 */
#include "FakeSysfs.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace zaprix::test {

namespace fs = std::filesystem;

namespace {
// Missing parent directories are made here, so callers may write in any order. An existing file is
// replaced, which is how Readdress changes devnum.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The mask keeps the result at four digits, so it fits the buffer: 3 gives "0003".
std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// What reading a usbfs node gives first: the 18-byte device descriptor.
std::string DeviceDescriptor(std::uint16_t vendor, std::uint16_t product) {
    // Vendor and product sit at offsets 8 and 10, low byte first: 0x5E3A becomes 3A 5E.
    const unsigned char bytes[18] = {18, 1, 0x00, 0x02, 0, 0, 0, 64,
                                     static_cast<unsigned char>(vendor & 0xFF), static_cast<unsigned char>(vendor >> 8),
                                     static_cast<unsigned char>(product & 0xFF), static_cast<unsigned char>(product >> 8),
                                     0x10, 0x01, 1, 2, 3, 1};
    // The length is passed because the bytes contain zeros; as a C string this would end after
    // two.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

fs::path UsbfsFile(const fs::path& dev, unsigned busnum, unsigned devnum) {
    char name[16];
    // Both numbers are padded to three digits and the slash makes a directory: bus 1, device 4 is
    // "001/004".
    std::snprintf(name, sizeof name, "%03u/%03u", busnum, devnum);
    return dev / "bus" / "usb" / name;
}
}  // namespace

FakeSysfs::FakeSysfs() {
    std::string pattern = (fs::temp_directory_path() / "zaprix-sysfs-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    root_ = pattern;
    fs::create_directories(Sys() / "class" / "hidraw");
    fs::create_directories(Sys() / "devices" / "virtual" / "misc" / "uhid");
    fs::create_directories(Dev());
}

FakeSysfs::~FakeSysfs() {
    // With an error code remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

fs::path FakeSysfs::HidDeviceDir(unsigned number) const {
    const fs::path link = Sys() / "class" / "hidraw" / ("hidraw" + std::to_string(number)) / "device";
    // Resolves both the class link and the "device" link, so parent_path on the result climbs the
    // device tree and not the class directory. It throws for a number that was not added.
    return fs::canonical(link);
}

void FakeSysfs::Add(const FakeHid& hid) {
    const std::string node = "hidraw" + std::to_string(hid.number);
    const std::string hidName =
        Hex4(hid.bus) + ":" + Hex4(hid.vendor) + ":" + Hex4(hid.productId) + "." + Hex4(hid.number + 1);
    fs::path parent;
    if (hid.usb) {
        // The port comes from the number, so each device gets a USB directory of its own: hidraw0
        // is under "1-1", its interface in "1-1:1.0".
        const fs::path usbDevice = Sys() / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1" /
                                   ("1-" + std::to_string(hid.number + 1));
        Write(usbDevice / "idVendor", Hex4(hid.vendor) + "\n");
        Write(usbDevice / "bcdDevice", hid.bcdDevice + "\n");
        Write(usbDevice / "busnum", std::to_string(hid.busnum) + "\n");
        Write(usbDevice / "devnum", std::to_string(hid.devnum) + "\n");
        // An unset string leaves no file at all, which differs from an empty attribute.
        if (hid.manufacturer) Write(usbDevice / "manufacturer", *hid.manufacturer + "\n");
        if (hid.product) Write(usbDevice / "product", *hid.product + "\n");
        if (hid.usbSerial) Write(usbDevice / "serial", *hid.usbSerial + "\n");
        parent = usbDevice / (usbDevice.filename().string() + ":1.0");
        Write(parent / "bInterfaceNumber", "00\n");
        if (!hid.belowInterface.empty()) parent /= hid.belowInterface;
    } else {
        parent = Sys() / "devices" / "virtual" / "misc" / "uhid";
    }
    const fs::path hidDevice = parent / hidName;
    Write(hidDevice / "uevent", hid.uevent);
    if (hid.inputVersion) Write(hidDevice / "input" / "input7" / "id" / "version", *hid.inputVersion + "\n");
    const fs::path hidrawDir = hidDevice / "hidraw" / node;
    fs::create_directories(hidrawDir);
    fs::create_directory_symlink(hidDevice, hidrawDir / "device");
    fs::create_directory_symlink(hidrawDir, Sys() / "class" / "hidraw" / node);
    Write(Dev() / node, "");
    if (hid.usb) {
        // The file is named by address alone: two devices with the same busnum and devnum share
        // it, and the later one's descriptor stays.
        Write(UsbfsFile(Dev(), hid.busnum, hid.devnum),
              DeviceDescriptor(hid.usbfsVendor.value_or(hid.vendor), hid.usbfsProduct.value_or(hid.productId)));
    }
}

void FakeSysfs::Readdress(unsigned number, unsigned devnum) {
    // Two levels up is the USB device only when belowInterface is empty and the device was added
    // with usb set.
    const fs::path usbDevice = HidDeviceDir(number).parent_path().parent_path();
    unsigned busnum = 0, olddev = 0;
    std::ifstream(usbDevice / "busnum") >> busnum;
    std::ifstream(usbDevice / "devnum") >> olddev;
    const fs::path from = UsbfsFile(Dev(), busnum, olddev);
    const fs::path to = UsbfsFile(Dev(), busnum, devnum);
    fs::create_directories(to.parent_path());
    // Moving the file keeps its descriptor, so the same device answers at the new address. The old
    // devnum had to be read before it is overwritten below.
    fs::rename(from, to);
    Write(usbDevice / "devnum", std::to_string(devnum) + "\n");
}

}  // namespace zaprix::test
