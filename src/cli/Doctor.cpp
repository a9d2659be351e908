/*
 * Walks the HID interfaces that a survey of the platform lists, picks out those of the board's
 * vendor and puts into words what keeps the user from a board, with fixes to try. Diagnose works
 * in stages: one pass explains interfaces that do not open or make no usable board, the next
 * counts repeated serials, and the last opens boards to see whether they work. The survey and the
 * audit's interface facts are taken once at the start and joined by interface path. Findings keep
 * the order of the stages, so the obstacles come before the verdict on a board.
 */
#include "cli/Doctor.h"

#include "cli/Board.h"
#include "cli/Command.h"
#include "cli/Text.h"
#include "cli/UdevRule.h"
#include "device/BoardMatch.h"
#include "device/Enumeration.h"
#include "protocol/Version.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

namespace zaprix::cli {

namespace {

// Windows names the vendor in the interface's path; that is all it tells of an
// interface that does not open.
bool PathNamesVendor(const std::string& path) {
    // The path is lower-cased first, so "VID_" and "vid_" both match.
    return Lower(path).find("vid_" + Hex4(device::BoardVendorId)) != std::string::npos;
}

// Gives for example "PATH: owner root, group root, mode ..., not open to you"; the last words come
// from userMayOpen, not from reading the mode here.
std::string NodeLine(const device::NodeFacts& node) {
    return node.path + ": owner " + node.owner + ", group " + node.group + ", mode " + Mode(node.mode) +
           (node.userMayOpen ? ", open to you" : ", not open to you");
}

// What installs the rule and makes udev apply it to boards already plugged in, or,
// where udev does not run, what gives the node to the user by hand.
void AddRuleFix(Finding& finding, const device::SystemAudit& audit,
                const std::optional<device::NodeFacts>& node) {
    // The order matters: reloading makes udev read its rule files anew, and the trigger then
    // replays a change event for hidraw and usb devices, so a board need not be plugged in again.
    // The other way round, the events could be handled under the old rules.
    const std::vector<std::string> apply = {
        "sudo udevadm control --reload-rules",
        "sudo udevadm trigger --action=change --subsystem-match=hidraw --subsystem-match=usb"};
    const auto installed = audit.InstalledUdevRule();
    if (!installed) {
        finding.details.push_back(std::string("the udev rule ") + UdevRuleName + " is not installed");
        Fix fix{"install the rule and apply it to the boards plugged in:", {}};
        // With the trailing newlines gone, the closing EOF follows the rule's last line directly
        // and no blank line ends up in the installed file.
        std::string rule = UdevRuleText;
        while (!rule.empty() && rule.back() == '\n') rule.pop_back();
        // From here to EOF the commands form one here-document, one list entry per line, so they
        // work only when typed together and in this order. The quotes around EOF keep the shell
        // from expanding a $ in the rule's text.
        fix.commands.push_back(std::string("sudo tee /etc/udev/rules.d/") + UdevRuleName + " >/dev/null <<'EOF'");
        std::istringstream lines(rule);
        for (std::string line; std::getline(lines, line);) fix.commands.push_back(line);
        fix.commands.push_back("EOF");
        fix.commands.insert(fix.commands.end(), apply.begin(), apply.end());
        finding.fixes.push_back(std::move(fix));
    } else {
        finding.details.push_back("the udev rule is installed at " + *installed);
        // A rule that is installed but has not opened the board is applied again only where udev
        // runs; the block below covers a system without it.
        if (audit.HasUdev()) {
            finding.fixes.push_back(
                {"apply the rule again; it opens the board to the user at the machine's own seat, so from another "
                 "session (ssh, a service) log in at the seat, or give your group the node in a rule of your own:",
                 apply});
        }
    }
    if (!audit.HasUdev()) {
        finding.details.push_back("udev is not running here, so no rule applies");
        // The command needs the node's path, so without node facts the finding gets only the
        // detail above. The user's own shell fills in $(id -un) when the command is typed.
        if (node) {
            finding.fixes.push_back(
                {"without udev, give the node to your user by hand (until the board is "
                 "plugged in again):",
                 {"sudo setfacl -m u:$(id -un):rw " + node->path}});
        }
    }
}

// An interface of the vendor that is no usable board: what was read of it, and why it
// is not one. Every interface of the vendor gets its word.
Finding NotUsable(const device::InterfaceFinding& entry) {
    // Every interface of the vendor gets its word: what was read of it, and why
    // it is no usable board.
    Finding finding;
    finding.kind = entry.board ? "no-serial" : "not-a-board";
    // The IDs are known from the opened interface or, without an open, from the system. Otherwise
    // they are left out of the text rather than shown as numbers that were not read.
    const bool identityKnown = entry.attributesRead || entry.knownSkipped;
    const std::string identity =
        identityKnown ? " (" + Hex4(entry.vendorId) + ":" + Hex4(entry.productId) + ")" : "";
    if (entry.board) {
        finding.summary = "board at " + entry.path + identity + " does not tell its serial, so it cannot be chosen";
        finding.fixes.push_back({"unplug the board and plug it in again; run with -v to see the call that fails", {}});
    } else {
        finding.summary = entry.path + identity + " is of the board's vendor but not recognised as a board";
        // The unread identity is tested first, because the range test would mean nothing on a
        // product ID that was not read.
        if (!identityKnown) {
            finding.details.push_back("its vendor, product and version could not be read");
        } else if (!device::InProductRanges(entry.productId)) {
            finding.details.push_back("product ID " + Hex4(entry.productId) +
                                      " lies outside the ranges of boards without a model tag (" +
                                      Hex4(device::ProductRangeAFirst) + " to " +
                                      Hex4(device::ProductRangeALast) + ", " +
                                      Hex4(device::ProductRangeBFirst) + " to " +
                                      Hex4(device::ProductRangeBLast) + ")");
        }
        if (entry.knownSkipped) {
            finding.details.push_back("the system tells this without its being opened");
        }
        // A failed query is named before anything is said of the tag, since without an answer its
        // absence proves nothing. An empty `tagged` reads the same as false.
        finding.details.push_back(
            !entry.tagError.empty() ? "the model-tag query failed (" + entry.tagError + ")"
            : entry.tagged.value_or(false) ? std::string("it carries the model tag")
                                    : std::string("it does not carry the model tag " + std::string(device::ModelTag)));
        finding.fixes.push_back(
            {"if it is a ZAPRIX board, unplug it and plug it in again, directly rather than through a hub; "
             "a board that still does not answer the model-tag query needs its firmware checked", {}});
        finding.fixes.push_back({"if it is another device of the same vendor, nothing needs doing", {}});
    }
    return finding;
}

}  // namespace

// `audit` may be null: there are then no facts to join, and an interface that does not open gets
// general advice in place of the udev rule. One interface can lead to two findings, for example a
// "usb-node" in the first pass and a "usable" in the last, so a finding marked as a problem does
// not rule out `usable`.
Diagnosis Diagnose(device::HidPlatform& platform, const device::SystemAudit* audit,
                   const std::optional<std::string>& wanted) {
    Diagnosis diagnosis;
    const auto survey = device::SurveyInterfaces(platform);
    const auto facts = audit != nullptr ? audit->VendorInterfaces(device::BoardVendorId)
                                            : std::vector<device::InterfaceFacts>{};
    // The returned pointer leads into `facts`, which is const and outlives the loop, so it stays
    // valid while `known` is in use. Null means the audit says nothing of this path.
    auto factsOf = [&](const std::string& path) -> const device::InterfaceFacts* {
        const auto it = std::find_if(facts.begin(), facts.end(), [&](const auto& f) { return f.path == path; });
        return it == facts.end() ? nullptr : &*it;
    };

    // An interface that only the audit sees is enough to hold back the "no-interface" finding,
    // even if the survey does not list it.
    bool anyVendorInterface = !facts.empty();
    for (const auto& entry : survey) {
        const auto* known = factsOf(entry.path);
        // Three grounds make an interface the vendor's: IDs that were read or told by the system,
        // an entry among the audit's facts for this vendor, or, for one that did not open, the
        // vendor ID in its path. Without the last two, an interface that cannot be opened would be
        // passed over in silence, as it has no IDs of its own to show.
        const bool vendor = ((entry.attributesRead || entry.knownSkipped) && entry.vendorId == device::BoardVendorId) ||
                            known != nullptr || (!entry.opened && !entry.knownSkipped && PathNamesVendor(entry.path));
        if (!vendor) continue;
        anyVendorInterface = true;
        // Known without an open not to be a board: it is not opened, and says why.
        if (entry.knownSkipped) {
            diagnosis.findings.push_back(NotUsable(entry));
            continue;
        }

        if (!entry.opened) {
            Finding finding;
            finding.kind = "cannot-open";
            // The attributes were not read from an interface that did not open, so the IDs in the
            // text come from the audit, or are left out when it has none.
            finding.summary = entry.path +
                              (known ? " (" + Hex4(known->vendorId) + ":" + Hex4(known->productId) + ")" : "") +
                              " cannot be opened" + (entry.openError.empty() ? "" : ": " + entry.openError);
            if (known && known->node) finding.details.push_back(NodeLine(*known->node));
            if (audit != nullptr) {
                // The node goes along only when the audit knows it; an empty one keeps AddRuleFix
                // from offering a command by hand.
                AddRuleFix(finding, *audit, known ? known->node : std::optional<device::NodeFacts>{});
            } else {
                finding.fixes.push_back(
                    {"close any other program that holds the board, then unplug it and plug it in again", {}});
            }
            diagnosis.findings.push_back(std::move(finding));
            continue;
        }
        // Tested before NotUsable, so that a missing tag is put down to the closed USB node and
        // not to the board. It covers recognised boards too: the product ID may be enough to know
        // one when the tag is not, and the details say which case holds.
        if (!entry.tagged.value_or(false) && known && known->usbNode && !known->usbNode->userMayOpen) {
            Finding finding;
            finding.kind = "usb-node";
            finding.summary = "the USB device node of " + entry.path +
                              " is not writable, so the model tag cannot be read" +
                              (entry.tagError.empty() ? "" : " (" + entry.tagError + ")");
            finding.details.push_back(NodeLine(*known->usbNode));
            finding.details.push_back(
                entry.board ? "the board is still recognised by its product ID " + Hex4(entry.productId)
                            : "without the tag, product ID " + Hex4(entry.productId) + " is not recognised as a board");
            if (audit != nullptr) AddRuleFix(finding, *audit, known->usbNode);
            diagnosis.findings.push_back(std::move(finding));
        } else if (!entry.board || !entry.serial) {
            // Reached when the interface opened and no closed USB node accounts for the missing
            // tag, or when the tag was read but the entry is no board or has no serial.
            diagnosis.findings.push_back(NotUsable(entry));
        }
    }
    if (!anyVendorInterface) {
        Finding finding;
        finding.kind = "no-interface";
        finding.summary =
            "no HID interface of vendor " + Hex4(device::BoardVendorId) + " is present: no board is connected";
        finding.fixes.push_back(
            {"plug the board in, with a cable that carries data, directly or through a powered hub", {}});
        diagnosis.findings.push_back(std::move(finding));
    }

    // Reading the serial here and below relies on Boards returning only entries that have one. The
    // map also sorts the findings by serial.
    std::map<std::string, int> serialCount;
    for (const auto* board : device::Boards(survey)) ++serialCount[*board->serial];
    for (const auto& [serial, count] : serialCount) {
        if (count < 2) continue;
        Finding finding;
        finding.kind = "duplicate-serial";
        finding.summary = std::to_string(count) + " boards have the serial " + serial;
        finding.details.push_back("the window opens only the first of them; zaprix refuses the serial alone");
        finding.fixes.push_back({"pick one by the device path 'zaprix list' prints: --path PATH", {}});
        finding.fixes.push_back({"or plug in only one of them while you configure it", {}});
        diagnosis.findings.push_back(std::move(finding));
    }

    std::map<std::string, bool> tried;
    // When a wanted serial is not found, `chosen` stays empty: the finding below is added, the
    // loop after it skips every board, and `usable` stays false.
    const auto chosen = wanted ? ChooseSerial(survey, wanted) : std::nullopt;
    if (wanted && !chosen) {
        Finding finding;
        finding.kind = "no-such-board";
        finding.summary = "no board with the serial " + *wanted + " is listed";
        finding.fixes.push_back({"check the serial with 'zaprix list'", {}});
        diagnosis.findings.push_back(std::move(finding));
    }
    for (const auto* board : device::Boards(survey)) {
        if (wanted && (!chosen || *board->serial != *chosen)) continue;
        // Boards are opened by serial, so a second board with the same one would only repeat the
        // attempt. With serials A, A and B the loop opens two boards, and the doubled A is told of
        // by "duplicate-serial" above.
        if (tried[*board->serial]) continue;
        tried[*board->serial] = true;
        // This is a real open, held until the end of the pass, because being listed does not prove
        // that a board can be used.
        OpenBoard open(platform, *board->serial);
        Finding finding;
        const std::string name = "board " + *board->serial + " (" + Hex4(board->vendorId) + ":" +
                                 Hex4(board->productId) + ", firmware " + ListedFirmware(platform, *board) +
                                 ") at " + open.Link().DevicePath;
        // A connected link is not enough; its read handle must be valid as well.
        if (open.Connected() && open.Link().ReadHandle != device::InvalidHandle) {
            finding.kind = "usable";
            // Findings start out as problems, so the good news has to clear the mark. A single
            // board that opens makes the whole diagnosis usable, whatever the others did.
            finding.problem = false;
            finding.summary = name + " can be used";
            diagnosis.usable = true;
        } else {
            finding.kind = "not-usable";
            finding.summary = name + " was found but could not be opened for use" +
                              (platform.LastErrorText().empty() ? "" : ": " + platform.LastErrorText());
            finding.fixes.push_back(
                {"unplug the board and plug it in again; run with -v to see the call that fails", {}});
        }
        diagnosis.findings.push_back(std::move(finding));
    }
    return diagnosis;
}

}  // namespace zaprix::cli
