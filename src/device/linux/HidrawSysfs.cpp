/*
 * Turns directory names and small text attributes below a sysfs root into numbers, strings and
 * paths, giving nullopt for what is absent or malformed. A node name goes through HidDevice to a
 * resolved directory, which Identity, Serial, UsbDevice and VersionNumber take; the path UsbDevice
 * returns is what Address and UsbfsNode expect. Nothing is cached, so two calls can see different
 * states when a device leaves between them. Directory walks and existence checks take an
 * error_code, so such a departure shortens or empties a result instead of throwing.
 */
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

// The whole text must be digits of the base: from_chars skips no spaces and takes no plus sign or
// 0x prefix, and an end short of the last character rejects "12a". Empty and overflowing text give
// nullopt too.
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
    // unsigned long may be wider than unsigned; without this bound 4294967296 would be cut to 0
    // and pass for hidraw0.
    if (!n || *n > 0xFFFFFFFFul) return std::nullopt;
    return static_cast<unsigned>(*n);
}

HidrawSysfs::HidrawSysfs(fs::path sysRoot) : root_(std::move(sysRoot)) {}

std::vector<std::string> HidrawSysfs::Nodes() const {
    std::vector<std::pair<unsigned, std::string>> found;
    std::error_code ec;
    // A missing class directory sets ec and gives an empty list; an error midway ends the walk and
    // keeps the names found so far.
    for (fs::directory_iterator it(root_ / "class" / "hidraw", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (const auto n = HidrawNumber(name)) found.emplace_back(*n, name);
    }
    // Pairs sort by number first, so hidraw2 comes before hidraw10, which sorting by name would
    // reverse.
    std::sort(found.begin(), found.end());
    std::vector<std::string> nodes;
    for (auto& [n, name] : found) nodes.push_back(std::move(name));
    return nodes;
}

std::optional<fs::path> HidrawSysfs::HidDevice(const std::string& node) const {
    // Only digits may follow the prefix, so a name with a slash or ".." never becomes part of the
    // path.
    if (!HidrawNumber(node)) return std::nullopt;
    std::error_code ec;
    const fs::path device = fs::canonical(root_ / "class" / "hidraw" / node / "device", ec);
    if (ec) return std::nullopt;
    return device;
}

std::optional<std::string> HidrawSysfs::ReadAttribute(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // One byte more than the limit is asked for, so that 4096 bytes pass and 4097 show the file is
    // too long.
    std::string text(MaxAttributeBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    // A file shorter than the buffer sets eofbit and failbit, which is the normal case here, so
    // only badbit counts as an error. An empty file gives an empty string, not nullopt.
    if (in.bad() || got > MaxAttributeBytes) return std::nullopt;
    text.resize(got);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::optional<std::string> UeventValue(std::string_view uevent, std::string_view key, Occurrence which) {
    std::optional<std::string> found;
    std::size_t start = 0;
    while (start <= uevent.size()) {
        std::size_t end = uevent.find('\n', start);
        if (end == std::string_view::npos) end = uevent.size();
        const std::string_view line = uevent.substr(start, end - start);
        // The strict size test makes the index of '=' valid, and the '=' test keeps HID_UNIQ from
        // matching a longer key that starts with it. "KEY=" gives an empty string, while an absent
        // key gives nullopt.
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
            found = std::string(line.substr(key.size() + 1));
            if (which == Occurrence::First) return found;
        }
        start = end + 1;
    }
    return found;
}

std::optional<HidIdentity> HidrawSysfs::Identity(const fs::path& hidDevice) {
    // The kernel names the device "%04X:%04X:%04X.%04X" from its own numbers.
    const std::string name = hidDevice.filename().string();
    // For "0003:1234:ABCD.0001" the separators stand at 4, 9 and 14; the length test comes first
    // so that those indexes exist. Four hex digits fit in 16 bits, so the casts below lose
    // nothing.
    if (name.size() < 15 || name[4] != ':' || name[9] != ':' || name[14] != '.') return std::nullopt;
    const auto bus = ParseNumber(name.substr(0, 4), 16);
    const auto vendor = ParseNumber(name.substr(5, 4), 16);
    const auto product = ParseNumber(name.substr(10, 4), 16);
    if (!bus || !vendor || !product) return std::nullopt;
    return HidIdentity{static_cast<std::uint16_t>(*bus), static_cast<std::uint16_t>(*vendor),
                       static_cast<std::uint16_t>(*product)};
}

std::optional<std::string> HidrawSysfs::Serial(const fs::path& hidDevice) const {
    const auto uevent = ReadAttribute(hidDevice / "uevent");
    if (!uevent) return std::nullopt;
    auto value = UeventValue(*uevent, "HID_UNIQ", Occurrence::Last);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

std::optional<fs::path> HidrawSysfs::UsbDevice(const fs::path& hidDevice) const {
    const auto identity = Identity(hidDevice);
    if (!identity || identity->bus != BusUsb) return std::nullopt;
    // A HID device on USB hangs under its USB interface, which hangs under the USB
    // device; nothing further up is the device's (a hub, or the adapter of a device
    // on another bus).
    const fs::path interface = hidDevice.parent_path();
    const fs::path usb = interface.parent_path();
    std::error_code ec;
    // The bus number alone does not prove a USB parent, since a uhid device can declare any bus;
    // the attributes of both levels must be there as well.
    if (!fs::exists(interface / "bInterfaceNumber", ec)) return std::nullopt;
    for (const char* attribute : {"idVendor", "bcdDevice", "busnum", "devnum"}) {
        if (!fs::exists(usb / attribute, ec)) return std::nullopt;
    }
    return usb;
}

std::optional<UsbAddress> HidrawSysfs::Address(const fs::path& usbDevice) const {
    const auto bus = ReadAttribute(usbDevice / "busnum");
    const auto dev = ReadAttribute(usbDevice / "devnum");
    if (!bus || !dev) return std::nullopt;
    const auto b = ParseNumber(*bus, 10);
    const auto d = ParseNumber(*dev, 10);
    // Three digits at most, to fit the zero-padded fields of the usbfs path: bus 3, device 12
    // becomes "bus/usb/003/012".
    if (!b || !d || *b > 999 || *d > 999) return std::nullopt;
    return UsbAddress{static_cast<unsigned>(*b), static_cast<unsigned>(*d)};
}

std::optional<std::uint16_t> HidrawSysfs::VersionNumber(const fs::path& hidDevice) const {
    if (const auto usb = UsbDevice(hidDevice)) {
        if (const auto text = ReadAttribute(*usb / "bcdDevice")) {
            // The text is read as hex digits, so "0110" gives 0x0110.
            if (const auto v = ParseNumber(*text, 16); v && *v <= 0xFFFF) return static_cast<std::uint16_t>(*v);
        }
        // Once a USB parent is found, an unreadable or malformed bcdDevice ends the search; the
        // input devices are not tried.
        return std::nullopt;
    }
    // Without a USB parent (uhid, Bluetooth, I2C) the version the device gave the HID
    // core is visible only on the input device it made, when it made one.
    std::vector<fs::path> inputs;
    std::error_code ec;
    for (fs::directory_iterator it(hidDevice / "input", ec), end; !ec && it != end; it.increment(ec)) {
        inputs.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the choice repeatable, though by text, so
    // input10 precedes input9. The first one with a valid version wins.
    std::sort(inputs.begin(), inputs.end());
    for (const auto& input : inputs) {
        if (const auto text = ReadAttribute(input / "id" / "version")) {
            if (const auto v = ParseNumber(*text, 16); v && *v <= 0xFFFF) return static_cast<std::uint16_t>(*v);
        }
    }
    return std::nullopt;
}

std::optional<std::string> HidrawSysfs::UsbfsNode(const fs::path& usbDevice) const {
    const auto address = Address(usbDevice);
    if (!address) return std::nullopt;
    return UsbfsNodeOf(*address);
}

std::string UsbfsNodeOf(const UsbAddress& address) {
    // Even two ten-digit numbers need only 30 bytes with the terminator, so no address is
    // truncated.
    char node[32];
    std::snprintf(node, sizeof node, "bus/usb/%03u/%03u", address.bus, address.device);
    return node;
}

}  // namespace zaprix::device::linux_hid
