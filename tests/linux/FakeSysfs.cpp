#include "FakeSysfs.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace zaprix::test {

namespace fs = std::filesystem;

namespace {
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}
}  // namespace

FakeSysfs::FakeSysfs() {
    std::string pattern = (fs::temp_directory_path() / "zaprix-sysfs-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    root_ = pattern;
    fs::create_directories(Sys() / "class" / "hidraw");
    fs::create_directories(Sys() / "devices" / "virtual" / "misc" / "uhid");
    fs::create_directories(Dev());
}

FakeSysfs::~FakeSysfs() {
    std::error_code ec;
    fs::remove_all(root_, ec);
}

fs::path FakeSysfs::HidDeviceDir(unsigned number) const {
    const fs::path link = Sys() / "class" / "hidraw" / ("hidraw" + std::to_string(number)) / "device";
    return fs::canonical(link);
}

void FakeSysfs::Add(const FakeHid& hid) {
    const std::string node = "hidraw" + std::to_string(hid.number);
    const std::string hidName = "0003:5E3A:1140.000" + std::to_string(hid.number);
    fs::path parent;
    if (hid.usb) {
        const fs::path usbDevice = Sys() / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1" /
                                   ("1-" + std::to_string(hid.number + 1));
        Write(usbDevice / "idVendor", "5e3a\n");
        Write(usbDevice / "bcdDevice", hid.bcdDevice + "\n");
        Write(usbDevice / "busnum", std::to_string(hid.busnum) + "\n");
        Write(usbDevice / "devnum", std::to_string(hid.devnum) + "\n");
        if (hid.manufacturer) Write(usbDevice / "manufacturer", *hid.manufacturer + "\n");
        if (hid.product) Write(usbDevice / "product", *hid.product + "\n");
        parent = usbDevice / (usbDevice.filename().string() + ":1.0");
        Write(parent / "bInterfaceNumber", "00\n");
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
    const fs::path usbfs = Dev() / "bus" / "usb";
    if (hid.usb) {
        char name[16];
        std::snprintf(name, sizeof name, "%03u/%03u", hid.busnum, hid.devnum);
        Write(usbfs / name, "");
    }
}

}  // namespace zaprix::test
