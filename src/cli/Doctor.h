#pragma once
// What stands between the user and the board, each finding with its fix.

#include "device/HidPlatform.h"
#include "device/SystemAudit.h"

#include <optional>
#include <string>
#include <vector>

namespace zaprix::cli {

struct Fix {
    std::string text;
    std::vector<std::string> commands;  // to type, in this order
};

struct Finding {
    std::string kind;  // no-interface, cannot-open, usb-node, duplicate-serial, not-usable, usable
    bool problem = true;
    std::string summary;
    std::vector<std::string> details;
    std::vector<Fix> fixes;
};

struct Diagnosis {
    std::vector<Finding> findings;
    bool usable = false;  // a board can be used
};

// With `wanted`, only the board of that serial counts as usable.
[[nodiscard]] Diagnosis Diagnose(device::HidPlatform& platform, const device::SystemAudit* audit,
                                 const std::optional<std::string>& wanted = std::nullopt);

}  // namespace zaprix::cli
