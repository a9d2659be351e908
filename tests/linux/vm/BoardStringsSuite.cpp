// The board's strings on the VM's kernel: serials beyond Latin-1 on uhid boards, and on
// the USB board a serial longer than the kernel's 64-byte HID field, with manufacturer
// and product beyond Latin-1; each listed whole by the window and the command line and
// picked by its text.

#include "CliRun.h"
#include "GadgetBoard.h"
#include "Guest.h"
#include "UhidBoard.h"
#include "device/linux/HidString.h"
#include "device/linux/HidrawPlatform.h"
#include "device/linux/HidrawSysfs.h"
#include "ui/Controls.h"
#include "ui/frmMain.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zaprix::vmtest {
namespace {

using namespace std::chrono_literals;

// The window on the real backend lists `serials` in this order, and picking each opens
// the node the kernel made for it.
void ExpectListedAndPickedByTheWindow(const std::vector<std::string>& serials, const std::vector<std::string>& nodes) {
    device::linux_hid::HidrawPlatform platform;
    auto window = std::make_unique<ui::frmMain>(platform);
    window->Form_Load();
    auto* serNo = window->findChild<ui::DropDownList*>(QStringLiteral("SerNo"));
    ASSERT_NE(serNo, nullptr);
    std::vector<std::string> listed;
    for (int i = 0; i < serNo->count(); ++i) listed.push_back(serNo->itemText(i).toStdString());
    EXPECT_EQ(listed, serials);
    for (int i = 0; i < serNo->count() && i < static_cast<int>(nodes.size()); ++i) {
        serNo->setCurrentIndex(i);
        emit serNo->activated(i);
        EXPECT_TRUE(window->Link().Connected) << serials[static_cast<std::size_t>(i)];
        EXPECT_EQ(window->Link().DevicePath, nodes[static_cast<std::size_t>(i)]);
    }
    window->Form_Unload();
    EXPECT_EQ(platform.OpenFileCount(), 0u);
}

// The command line lists each and shows it by --serial with its text. `again` says
// whether a show that found the board but not its settings may be run once more.
void ExpectListedAndPickedByTheCommandLine(const std::vector<std::string>& serials,
                                           const std::function<bool()>& again = [] { return false; }) {
    const Outcome list = RunCli({"list"});
    ASSERT_EQ(list.code, 0) << list.err;
    for (const std::string& serial : serials) {
        SCOPED_TRACE(serial);
        EXPECT_TRUE(Has(list.out, serial + "  5e3a:")) << list.out;
        Outcome show = RunCli({"show", "--serial", serial});
        if (show.code == 1 && again()) {
            std::fprintf(stderr, "gadget board: ep0 missed a request of the load; showing the board again\n");
            show = RunCli({"show", "--serial", serial});
        }
        EXPECT_EQ(show.code, 0) << show.err;
        EXPECT_TRUE(Has(show.out, "Serial:       " + serial + "\n")) << show.out;
    }
}

TEST(BoardStringsSuite, UhidSerialsBeyondLatin1ListedAndPickedBySerial) {
    const std::vector<std::string> serials = {"ZX-\u20AC-1", "ZX-\u0100-2"};
    UhidBoard euro{UhidIdentity{.serial = serials[0]}};
    UhidBoard aMacron{UhidIdentity{.serial = serials[1]}};
    ASSERT_TRUE(euro.Create());
    ASSERT_TRUE(aMacron.Create());
    std::vector<std::string> nodes;
    for (const std::string& serial : serials) {
        ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf(serial).has_value(); }, 20s)) << "no hidraw node";
        nodes.push_back(*HidrawNodeOf(serial));
    }
    ExpectListedAndPickedByTheCommandLine(serials);
    ExpectListedAndPickedByTheWindow(serials, nodes);
}

// The kernel keeps 63 bytes of a HID device's serial; the USB device above keeps all of
// it, and the board is listed, shown and picked by all of it.
TEST(BoardStringsSuite, AUsbSerialLongerThanTheKernelsHidFieldIsWhole) {
    std::string serial = "ZX-USB-\u20AC-";
    while (serial.size() < 110) serial.push_back(static_cast<char>('0' + serial.size() % 10));
    const std::string uniq = device::linux_hid::KernelUniq(serial);
    GadgetBoard board{GadgetIdentity{.manufacturer = "Z\u00C4PRIX \u20AC", .product = "\u0100 input interface",
                                     .serial = serial}};
    ASSERT_TRUE(board.Plug());
    ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf(uniq).has_value(); }, 60s))
        << "no hidraw node whose uniq is the kernel's 63 bytes of the serial";
    const std::string node = *HidrawNodeOf(uniq);

    // Now and then the gadget's ep0 reader, beside a software-emulated host busy with
    // the new device, misses a request (it counts it): the load then ends early, which
    // says nothing of the strings. The board is asked once more, as a user would.
    const int faultsBefore = board.Ep0Faults();
    ExpectListedAndPickedByTheCommandLine({serial}, [&] { return board.Ep0Faults() != faultsBefore; });
    const Outcome show = RunCli({"show", "--serial", serial});
    EXPECT_TRUE(Has(show.out, "Manufacturer: Z\u00C4PRIX \u20AC\n")) << show.out;
    EXPECT_TRUE(Has(show.out, "Product:      \u0100 input interface\n")) << show.out;
    // The kernel's part alone is no board's serial.
    EXPECT_NE(RunCli({"show", "--serial", uniq}).code, 0);
    ExpectListedAndPickedByTheWindow({serial}, {node});

    board.Unplug();
    EXPECT_TRUE(WaitUntil([&] { return !HidrawNodeOf(uniq).has_value(); }, 60s));
}

}  // namespace
}  // namespace zaprix::vmtest
