#pragma once
// What the system tells about the board's interfaces beyond the HID calls: the nodes,
// who may open them, and whether the project's udev rule is in place. The command
// line's doctor reads it to say what stands between the user and the board; the
// window never needs it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zaprix::device {

struct NodeFacts {
    std::string path;
    std::string owner;  // user name, or the number where it has none
    std::string group;
    std::uint32_t mode = 0;    // permission bits
    bool userMayOpen = false;  // for reading and writing, by the user running this
};

struct InterfaceFacts {
    std::string path;  // as the HID walk names the interface
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::optional<NodeFacts> node;     // the HID node itself
    std::optional<NodeFacts> usbNode;  // the USB device node the model tag is read through
};

class SystemAudit {
public:
    virtual ~SystemAudit() = default;

    // The vendor's HID interfaces as the system lists them, whether or not they open.
    [[nodiscard]] virtual std::vector<InterfaceFacts> VendorInterfaces(std::uint16_t vendorId) const = 0;
    // Where the project's udev rule is installed; nothing when it is not. Only
    // meaningful where udev gives the access (HasUdev).
    [[nodiscard]] virtual std::optional<std::string> InstalledUdevRule() const = 0;
    [[nodiscard]] virtual bool HasUdev() const = 0;
};

// The audit of the build's own system; nullptr where it has nothing to tell.
[[nodiscard]] std::unique_ptr<SystemAudit> MakeSystemAudit();

}  // namespace zaprix::device
