// The doctor's view of Linux on a laid-out sysfs and /dev: the vendor's nodes found
// without opening them, with their owner, mode and access, and the rule looked for.

#include "FakeSysfs.h"
#include "device/linux/NodeAudit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace zaprix::device::linux_hid {
namespace {

// The vendor and product are read as hex from the second and third fields of HID_ID; the bus in
// the first is not returned. Leading zeros are fine, but 00010000 is 65536, one more than 16 bits
// hold, so it gives no result rather than a cut-down 0.
TEST(NodeAudit, HidIdsFromTheUevent) {
    struct Case {
        const char* uevent;
        std::optional<std::pair<std::uint16_t, std::uint16_t>> ids;
    };
    const std::vector<Case> cases = {
        {"DRIVER=hid-generic\nHID_ID=0003:00005E3A:00001140\nHID_NAME=x\n", std::pair{0x5E3A, 0x1140}},
        {"HID_ID=0006:00005E3A:0000FFFF", std::pair{0x5E3A, 0xFFFF}},
        {"HID_ID=0003:00010000:00001140\n", std::nullopt},  // beyond 16 bits
        {"HID_ID=0003:5E3A\n", std::nullopt},
        {"HID_ID=0003:00005E3A:zz\n", std::nullopt},
        {"HID_NAME=no ids\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(HidIds(c.uevent), c.ids) << c.uevent;
}

TEST(NodeAudit, ListsTheVendorsNodesWithTheirAccessAndFindsTheRule) {
    test::FakeSysfs tree;
    test::FakeHid board;
    board.number = 2;
    board.uevent = "HID_ID=0003:00005E3A:00001140\nHID_UNIQ=S1\n";
    tree.Add(board);
    test::FakeHid other;
    other.number = 5;
    // Same product ID under another vendor, so a match on the product alone would list two nodes.
    other.uevent = "HID_ID=0003:00001209:00001140\nHID_UNIQ=X\n";
    other.usb = false;
    tree.Add(other);
    // Set after Add has made the node, so the mode checked below does not hang on the umask.
    ASSERT_EQ(::chmod((tree.Dev() / "hidraw2").c_str(), 0640), 0);
    const auto rules = tree.Sys().parent_path() / "rules";
    std::filesystem::create_directories(rules);

    const NodeAudit audit(tree.Sys(), tree.Dev(), {rules});
    const auto found = audit.VendorInterfaces(0x5E3A);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, (tree.Dev() / "hidraw2").string());
    EXPECT_EQ(found[0].productId, 0x1140);
    ASSERT_TRUE(found[0].node);
    EXPECT_EQ(found[0].node->mode, 0640u);
    // Compared with access() because the answer depends on the user running the test.
    EXPECT_EQ(found[0].node->userMayOpen, ::access(found[0].path.c_str(), R_OK | W_OK) == 0);
    EXPECT_FALSE(audit.InstalledUdevRule());

    // The temporary stream closes at the semicolon, so the file is there for the same audit
    // object, which must look again rather than keep its earlier answer.
    std::ofstream(rules / "70-zaprix.rules") << "# rule\n";
    EXPECT_EQ(audit.InstalledUdevRule(), (rules / "70-zaprix.rules").string());
}

}  // namespace
}  // namespace zaprix::device::linux_hid
