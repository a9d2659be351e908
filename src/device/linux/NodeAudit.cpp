/*
 * Pairs what sysfs says about a HID interface with what the file system says about its device
 * nodes. VendorInterfaces walks the hidraw names, lets HidIds pick out the vendor by uevent text,
 * and has FactsOf describe the hidraw node and, where there is one, the USB node. The udev
 * questions are separate and rest on the presence of files alone. What can't be read or parsed is
 * left out or left empty instead of raising an error.
 */
#include "device/linux/NodeAudit.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <system_error>

namespace zaprix::device::linux_hid {

namespace fs = std::filesystem;

namespace {

constexpr const char* RuleFile = "70-zaprix.rules";

// Gives nothing when stat() fails, for instance because the node is already gone. An owner or
// group without an account entry is shown by its number.
std::optional<NodeFacts> FactsOf(const fs::path& node) {
    struct stat info {};
    if (::stat(node.c_str(), &info) != 0) return std::nullopt;
    NodeFacts facts;
    facts.path = node.string();
    const passwd* user = ::getpwuid(info.st_uid);
    facts.owner = user != nullptr ? user->pw_name : std::to_string(info.st_uid);
    const group* grp = ::getgrgid(info.st_gid);
    facts.group = grp != nullptr ? grp->gr_name : std::to_string(info.st_gid);
    facts.mode = static_cast<std::uint32_t>(info.st_mode & 07777);
    // access() answers for the real user, ACLs that udev's uaccess adds included.
    facts.userMayOpen = ::access(node.c_str(), R_OK | W_OK) == 0;
    return facts;
}

// The whole text must be hex digits: "5E3A" gives 0x5E3A, while "0x5E3A" stops at the x and is
// refused, as are empty text and values above 32 bits.
std::optional<std::uint32_t> Hex(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::pair<std::uint16_t, std::uint16_t>> HidIds(const std::string& uevent) {
    constexpr std::string_view key = "HID_ID=";
    std::size_t start = 0;
    while (start < uevent.size()) {
        std::size_t end = uevent.find('\n', start);
        if (end == std::string::npos) end = uevent.size();
        const std::string_view line(uevent.data() + start, end - start);
        // Moved on before the key test, so that the continue below cannot loop on the same line.
        start = end + 1;
        if (line.substr(0, key.size()) != key) continue;
        const std::string_view ids = line.substr(key.size());
        const std::size_t first = ids.find(':');
        const std::size_t second = first == std::string_view::npos ? first : ids.find(':', first + 1);
        // The first HID_ID line decides: if it is malformed, later lines are not tried.
        if (second == std::string_view::npos) return std::nullopt;
        const auto vendor = Hex(ids.substr(first + 1, second - first - 1));
        const auto product = Hex(ids.substr(second + 1));
        // The fields are eight digits wide, but an ID has 16 bits; a larger value is refused,
        // since the cast would cut it down to some other ID.
        if (!vendor || !product || *vendor > 0xFFFF || *product > 0xFFFF) return std::nullopt;
        return std::pair{static_cast<std::uint16_t>(*vendor), static_cast<std::uint16_t>(*product)};
    }
    return std::nullopt;
}

NodeAudit::NodeAudit(fs::path sysRoot, fs::path devRoot, std::vector<fs::path> ruleDirs)
    : sysfs_(std::move(sysRoot)), devRoot_(std::move(devRoot)), ruleDirs_(std::move(ruleDirs)) {}

std::vector<fs::path> NodeAudit::DefaultRuleDirs() {
    return {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
}

std::vector<InterfaceFacts> NodeAudit::VendorInterfaces(std::uint16_t vendorId) const {
    std::vector<InterfaceFacts> found;
    for (const std::string& node : sysfs_.Nodes()) {
        const auto device = sysfs_.HidDevice(node);
        if (!device) continue;
        const auto uevent = HidrawSysfs::ReadAttribute(*device / "uevent");
        const auto ids = uevent ? HidIds(*uevent) : std::nullopt;
        if (!ids || ids->first != vendorId) continue;
        InterfaceFacts facts;
        facts.path = (devRoot_ / node).string();
        facts.vendorId = ids->first;
        facts.productId = ids->second;
        // An interface whose node is missing under devRoot_ is still listed, with no node facts.
        facts.node = FactsOf(devRoot_ / node);
        if (const auto usb = sysfs_.UsbDevice(*device)) {
            if (const auto usbfs = sysfs_.UsbfsNode(*usb)) facts.usbNode = FactsOf(devRoot_ / *usbfs);
        }
        found.push_back(std::move(facts));
    }
    return found;
}

std::optional<std::string> NodeAudit::InstalledUdevRule() const {
    for (const fs::path& dir : ruleDirs_) {
        std::error_code ec;
        // With the error code, a directory that is missing or unreadable counts as not having the
        // rule and the search goes on; without it, an error would throw.
        if (fs::is_regular_file(dir / RuleFile, ec)) return (dir / RuleFile).string();
    }
    return std::nullopt;
}

bool NodeAudit::HasUdev() const {
    std::error_code ec;
    return fs::exists("/run/udev/control", ec) || fs::is_directory("/run/udev/data", ec);
}

}  // namespace zaprix::device::linux_hid
