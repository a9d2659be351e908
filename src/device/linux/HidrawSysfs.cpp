#include "device/linux/HidrawSysfs.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace zaprix::device::linux_hid {

namespace fs = std::filesystem;

namespace {

// sysfs attributes are a page at most; a longer file is not one of them.
constexpr std::size_t MaxAttributeBytes = 4096;

std::optional<unsigned long> ParseNumber(const std::string& text, int base) {
    unsigned long value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, value, base);
    if (ec != std::errc{} || end != last || first == last) return std::nullopt;
    return value;
}

}  // namespace

std::optional<unsigned> HidrawNumber(const std::string& node) {
    constexpr std::string_view prefix = "hidraw";
    if (node.size() <= prefix.size() || node.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const auto n = ParseNumber(node.substr(prefix.size()), 10);
    if (!n || *n > 0xFFFFFFFFul) return std::nullopt;
    return static_cast<unsigned>(*n);
}

HidrawSysfs::HidrawSysfs(fs::path sysRoot) : root_(std::move(sysRoot)) {}

std::vector<std::string> HidrawSysfs::Nodes() const {
    std::vector<std::pair<unsigned, std::string>> found;
    std::error_code ec;
    for (fs::directory_iterator it(root_ / "class" / "hidraw", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (const auto n = HidrawNumber(name)) found.emplace_back(*n, name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> nodes;
    for (auto& [n, name] : found) nodes.push_back(std::move(name));
    return nodes;
}

std::optional<fs::path> HidrawSysfs::HidDevice(const std::string& node) const {
    if (!HidrawNumber(node)) return std::nullopt;
    std::error_code ec;
    const fs::path device = fs::canonical(root_ / "class" / "hidraw" / node / "device", ec);
    if (ec) return std::nullopt;
    return device;
}

std::optional<std::string> HidrawSysfs::ReadAttribute(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(MaxAttributeBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (in.bad() || got > MaxAttributeBytes) return std::nullopt;
    text.resize(got);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::optional<std::string> HidrawSysfs::Serial(const fs::path& hidDevice) const {
    const auto uevent = ReadAttribute(hidDevice / "uevent");
    if (!uevent) return std::nullopt;
    constexpr std::string_view key = "HID_UNIQ=";
    std::size_t start = 0;
    while (start <= uevent->size()) {
        std::size_t end = uevent->find('\n', start);
        if (end == std::string::npos) end = uevent->size();
        const std::string_view line(uevent->data() + start, end - start);
        if (line.substr(0, key.size()) == key) {
            const std::string value(line.substr(key.size()));
            if (value.empty()) return std::nullopt;
            return value;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<fs::path> HidrawSysfs::UsbDevice(const fs::path& hidDevice) const {
    std::error_code ec;
    const fs::path devices = fs::canonical(root_ / "devices", ec);
    if (ec) return std::nullopt;
    // The HID device's parent is the USB interface, whose parent is the USB device;
    // walking up until a directory with the device attributes also covers hubs of
    // other buses that put more levels between them.
    for (fs::path dir = hidDevice.parent_path(); dir.has_relative_path() && dir != devices;
         dir = dir.parent_path()) {
        if (fs::exists(dir / "idVendor", ec) && fs::exists(dir / "bcdDevice", ec) && fs::exists(dir / "devnum", ec)) {
            return dir;
        }
        if (dir == dir.parent_path()) break;
    }
    return std::nullopt;
}

std::optional<std::uint16_t> HidrawSysfs::VersionNumber(const fs::path& hidDevice) const {
    if (const auto usb = UsbDevice(hidDevice)) {
        if (const auto text = ReadAttribute(*usb / "bcdDevice")) {
            if (const auto v = ParseNumber(*text, 16); v && *v <= 0xFFFF) return static_cast<std::uint16_t>(*v);
        }
        return std::nullopt;
    }
    // Without a USB parent (uhid, Bluetooth, I2C) the version the device gave the HID
    // core is visible only on the input device it made, when it made one.
    std::vector<fs::path> inputs;
    std::error_code ec;
    for (fs::directory_iterator it(hidDevice / "input", ec), end; !ec && it != end; it.increment(ec)) {
        inputs.push_back(it->path());
    }
    std::sort(inputs.begin(), inputs.end());
    for (const auto& input : inputs) {
        if (const auto text = ReadAttribute(input / "id" / "version")) {
            if (const auto v = ParseNumber(*text, 16); v && *v <= 0xFFFF) return static_cast<std::uint16_t>(*v);
        }
    }
    return std::nullopt;
}

std::optional<std::string> HidrawSysfs::UsbfsNode(const fs::path& usbDevice) const {
    const auto bus = ReadAttribute(usbDevice / "busnum");
    const auto dev = ReadAttribute(usbDevice / "devnum");
    if (!bus || !dev) return std::nullopt;
    const auto b = ParseNumber(*bus, 10);
    const auto d = ParseNumber(*dev, 10);
    if (!b || !d || *b > 999 || *d > 999) return std::nullopt;
    char node[32];
    std::snprintf(node, sizeof node, "bus/usb/%03lu/%03lu", *b, *d);
    return std::string(node);
}

}  // namespace zaprix::device::linux_hid
