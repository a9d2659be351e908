// zaprix-config.exe under Wine, on Windows' own platform plugin, on an X server of the
// chroot's (Xvfb), against a uhid board: the board opened and its settings read, the
// tiles following the board's buttons with each pressed tile's number drawn over its
// fill (the designed first tile and one the grid made), the board unplugged and
// plugged in again, and the window closed as its close button does. What the window
// shows is read from the display, at the places the Linux build's own window gives
// its tiles.
//
// Then the panel: the same window, built as zaprix-config builds it, answers what its
// panel shows and takes a user's pick and click (zaprix_config_probe), and each step
// is compared with the Linux build's window on the same board in the same state: the
// panel line by line, the board's registers after each write.

#include "Guest.h"
#include "PanelText.h"
#include "UhidBoard.h"
#include "Wine.h"
#include "device/BoardLock.h"
#include "device/linux/HidrawPlatform.h"
#include "monitor/IndicatorGrid.h"
#include "ui/frmMain.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace zaprix::vmtest {
namespace {

using namespace std::chrono_literals;
using device::sim::SimulatedBoard;

constexpr char Title[] = "ZAPRIX - Ver 1.10";
constexpr char Display[] = ":5";

using wine::Here;

class WineWindowSuite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(wine::TheSession().failure, "") << "Wine in the guest";
        // Where the tiles are, from the Linux build's window: the same design, the same
        // twips, the same 96 dots an inch.
        {
            device::linux_hid::HidrawPlatform platform;
            ui::frmMain designed(platform);
            designed.Form_Load();  // before the board is there: it lays the grid out and finds nothing
            for (std::size_t k = 0; k < tiles.size(); ++k) {
                const auto* tile = designed.findChild<QWidget*>(QStringLiteral("Shape1_%1").arg(k));
                ASSERT_NE(tile, nullptr) << k;
                tiles[k] = QRect(tile->mapTo(&designed, QPoint(0, 0)), tile->size());
            }
            designed.Form_Unload();
        }
        xvfb = Session().Spawn({"/usr/bin/Xvfb", Display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        ASSERT_TRUE(WaitUntil([] { return std::filesystem::exists(Here("/tmp/.X11-unix/X5")); }, 60s))
            << "Xvfb did not start: " << xvfb.Err();

        board.WithModel([](SimulatedBoard& m) {
            m.SetEncoderMode(5, 8);
            m.SetRegister(0x40, 3);
            m.SetPressed(1, true);
            m.SetPressed(10, true);
        });
        ASSERT_TRUE(board.Create());
        ASSERT_TRUE(WaitUntil([&] { return HidrawNodeOf(serial).has_value(); }, 20s)) << "no hidraw node";
        Session().Settle();
    }
    void TearDown() override {
        if (window.Running()) (void)window.Stop(SIGKILL, 30s);
        if (HasFailure()) std::cout << "zaprix-config.exe:\n" << window.Out() << window.Err() << "\n";
        (void)xvfb.Stop(SIGTERM, 30s);
        board.Destroy();
    }

    static wine::Session& Session() { return wine::TheSession().session; }
    const std::vector<std::string> OnDisplay = {std::string("DISPLAY=") + Display};

    // The program's window on the display, once it is there.
    std::string WindowId() {
        const wine::Run tree = Session().Exec({"/usr/bin/xwininfo", "-root", "-tree"}, 60s, OnDisplay);
        std::istringstream in(tree.out);
        for (std::string line; std::getline(in, line);) {
            if (line.find(std::string("\"") + Title + "\":") == std::string::npos) continue;
            std::istringstream fields(line);
            std::string id;
            fields >> id;
            return id;
        }
        return {};
    }

    QImage Photograph(const std::string& id) {
        const std::string file = "/tmp/zaprix-config-wine.png";
        (void)Session().Exec({"/usr/bin/import", "-window", id, file}, 60s, OnDisplay);
        return QImage(QString::fromStdString(Here(file)));
    }

    // A tile as the display shows it: whether its middle has the pressed fill, and how
    // many pixels inside it, away from its rounded edge, are drawn in the caption's
    // colour on that fill (the number's strokes).
    struct TileSeen {
        bool red = false;
        int captionPixels = 0;
    };
    TileSeen Seen(const QImage& shot, int button) const {
        const QRect tile = tiles[static_cast<std::size_t>(button - 1)];
        TileSeen seen;
        if (shot.isNull() || !shot.rect().contains(tile)) return seen;
        const QRect inside = tile.adjusted(tile.width() / 4, tile.height() / 5, -tile.width() / 4, -tile.height() / 5);
        int red = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c == monitor::PressedFill) ++red;
                if (c.red() < 128 && c.green() < 128 && c.blue() < 128) ++seen.captionPixels;
            }
        }
        seen.red = red > inside.width() * inside.height() / 3;
        return seen;
    }

    // The tile as characters, for the log: R the pressed fill, # dark, . light, + other.
    std::string Picture(const QImage& shot, int button) const {
        const QRect tile = tiles[static_cast<std::size_t>(button - 1)];
        std::string picture;
        for (int y = tile.top(); y <= tile.bottom(); ++y) {
            for (int x = tile.left(); x <= tile.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                picture += c == monitor::PressedFill                                ? 'R'
                           : (c.red() < 128 && c.green() < 128 && c.blue() < 128) ? '#'
                           : (c.red() > 200 && c.green() > 200 && c.blue() > 200) ? '.'
                                                                                  : '+';
            }
            picture += '\n';
        }
        return picture;
    }

    using Registers = std::array<std::uint8_t, 256>;
    Registers BoardRegisters() {
        Registers registers{};
        board.WithModel([&](SimulatedBoard& m) {
            for (std::size_t c = 0; c < registers.size(); ++c) registers[c] = m.Register(static_cast<std::uint8_t>(c));
        });
        return registers;
    }
    void SetBoardRegisters(const Registers& registers) {
        board.WithModel([&](SimulatedBoard& m) {
            for (std::size_t c = 0; c < registers.size(); ++c) {
                m.SetRegister(static_cast<std::uint8_t>(c), registers[c]);
            }
        });
    }

    // For a failure's report: the boards Wine lists to another program, and the
    // hidraw nodes the kernel has.
    std::string WhatWineSees() {
        const wine::Run list = Session().Exec(wine::Windows("src/zaprix.exe", {"list"}), 120s);
        std::ostringstream seen;
        seen << "zaprix.exe list under Wine (exit " << list.code << "):\n" << list.out << list.err << "hidraw nodes:";
        for (const auto& entry : std::filesystem::directory_iterator("/dev")) {
            if (entry.path().filename().string().rfind("hidraw", 0) == 0) seen << ' ' << entry.path().string();
        }
        seen << '\n';
        return seen.str();
    }

    // A question to the probe, and its answer; empty when none came within the bound.
    std::string Ask(const std::string& question, std::chrono::seconds bound = 120s) {
        const std::string folder = Here(ProbeFolder);
        std::filesystem::remove(folder + "/answer");
        { std::ofstream(folder + "/ask.part") << question << '\n'; }
        std::filesystem::rename(folder + "/ask.part", folder + "/ask");
        if (!WaitUntil([&] { return std::filesystem::exists(folder + "/answer"); }, bound)) return {};
        std::ifstream in(folder + "/answer");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static constexpr char ProbeFolder[] = "/tmp/zaprix-probe";
    const std::string serial = "ZX-WINE-WIN1";
    UhidBoard board{UhidIdentity{.serial = serial}};
    std::array<QRect, 128> tiles{};
    wine::Child xvfb;
    wine::Child window;
};

TEST_F(WineWindowSuite, OpensTheBoardTilesFollowItCaptionsShowOnRedAndItComesBackAfterAReplug) {
    window = Session().Spawn(wine::Windows("src/zaprix-config.exe"), OnDisplay);
    std::string id;
    ASSERT_TRUE(WaitUntil([&] { return !(id = WindowId()).empty() || !window.Running(); }, 300s))
        << "no window titled " << Title;
    ASSERT_FALSE(id.empty()) << "the program ended before its window appeared";

    // Opened and read: the window asked the board for its settings.
    ASSERT_TRUE(WaitUntil([&] {
        int requests = 0;
        board.WithModel([&](SimulatedBoard& m) { requests = m.ReadBackRequests(); });
        return requests > 0;
    }, 120s)) << "the window did not read the board's settings\n" << WhatWineSees();

    // Buttons 1 and 10 held: red, with their numbers readable on the red.
    QImage shot;
    ASSERT_TRUE(WaitUntil([&] {
        shot = Photograph(id);
        return Seen(shot, 1).red && Seen(shot, 10).red;
    }, 120s)) << "tiles 1 and 10 not shown pressed";
    for (const int button : {1, 10}) {
        SCOPED_TRACE("tile " + std::to_string(button));
        EXPECT_GE(Seen(shot, button).captionPixels, 4) << "the number is not drawn over the pressed fill\n"
                                                        << Picture(shot, button);
    }
    EXPECT_FALSE(Seen(shot, 2).red);

    // Released, another pressed: the tiles follow.
    board.WithModel([](SimulatedBoard& m) {
        m.SetPressed(1, false);
        m.SetPressed(64, true);
    });
    EXPECT_TRUE(WaitUntil([&] {
        shot = Photograph(id);
        return !Seen(shot, 1).red && Seen(shot, 64).red;
    }, 120s)) << "the tiles did not follow the board";
    EXPECT_GE(Seen(shot, 64).captionPixels, 4);
    // Tile 1 pressed again, long after its first paint.
    board.WithModel([](SimulatedBoard& m) { m.SetPressed(1, true); });
    EXPECT_TRUE(WaitUntil([&] {
        shot = Photograph(id);
        return Seen(shot, 1).red;
    }, 120s)) << "tile 1 not shown pressed again";
    EXPECT_GE(Seen(shot, 1).captionPixels, 4) << "tile 1 pressed again: the number is not drawn over the fill\n"
                                               << Picture(shot, 1);

    // Unplugged, its buttons changed meanwhile, plugged in again: opened and read
    // again, and the tiles show the buttons as they are now.
    int requestsBefore = 0;
    board.WithModel([&](SimulatedBoard& m) { requestsBefore = m.ReadBackRequests(); });
    board.Destroy();
    Session().Settle();
    board.WithModel([](SimulatedBoard& m) {
        for (const int button : {1, 10, 64}) m.SetPressed(button, false);
        m.SetPressed(100, true);
    });
    ASSERT_TRUE(board.Create());
    Session().Settle();
    EXPECT_TRUE(WaitUntil([&] {
        int requests = 0;
        board.WithModel([&](SimulatedBoard& m) { requests = m.ReadBackRequests(); });
        return requests > requestsBefore;
    }, 180s)) << "the window did not reopen the board";
    EXPECT_TRUE(WaitUntil([&] {
        shot = Photograph(id);
        return Seen(shot, 100).red && !Seen(shot, 64).red && !Seen(shot, 10).red && !Seen(shot, 1).red;
    }, 120s)) << "the tiles do not show the board plugged in again";

    // Closed as the close button does: a clean end.
    const wine::Run close = Session().Exec(wine::Windows("tests/windows/zaprix_close_window.exe", {Title}), 120s);
    EXPECT_EQ(close.code, 0) << close.err;
    EXPECT_TRUE(WaitUntil([&] { return !window.Running(); }, 120s)) << "the window did not close";
    EXPECT_EQ(window.Stop(SIGKILL, 10s), 0);
}

// The window on Windows' platform under Wine and the Linux build's window, each on the
// same board in the same state, one after the other: what the panel shows, and what a
// user's pick and click write to the board, step by step.
TEST_F(WineWindowSuite, ThePanelShowsAndWritesWhatTheLinuxWindowShowsAndWrites) {
    board.WithModel([](SimulatedBoard& m) {
        m.SetInverted(10, true);   // box 9
        m.SetRegister(0x4D, 1);    // rotary pulse
    });
    const Registers start = BoardRegisters();

    // The Linux window, in this program, on hidraw.
    std::vector<std::string> linuxShown[2];
    Registers linuxWrote[2];
    {
        device::linux_hid::HidrawPlatform platform;
        const auto locks = device::MakeSystemBoardLocks();
        ui::frmMain linuxWindow(platform, locks.get());
        linuxWindow.Form_Load();
        ASSERT_TRUE(WaitUntil([&] { return linuxWindow.Link().SettingsLoaded; }, 30s,
                              [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); }));
        linuxShown[0] = test::PanelLines(linuxWindow);
        auto* enc5 = linuxWindow.findChild<ui::DropDownList*>(QStringLiteral("Enc5"));
        ASSERT_NE(enc5, nullptr);
        enc5->setCurrentIndex(2);
        emit enc5->activated(2);
        linuxWrote[0] = BoardRegisters();
        linuxWindow.findChild<ui::CheckBoxControl*>(QStringLiteral("Check1_0"))->click();
        linuxWrote[1] = BoardRegisters();
        linuxShown[1] = test::PanelLines(linuxWindow);
        linuxWindow.Form_Unload();
    }
    ASSERT_NE(linuxWrote[0], start) << "the Linux window's pick wrote nothing";
    ASSERT_NE(linuxWrote[1], linuxWrote[0]) << "the Linux window's click wrote nothing";
    SetBoardRegisters(start);

    // The window under Wine, as zaprix-config builds it, asked through its folder.
    std::filesystem::create_directories(Here(ProbeFolder));
    window = Session().Spawn(wine::Windows("tests/windows/zaprix_config_probe.exe", {"Z:\\tmp\\zaprix-probe"}),
                             OnDisplay);
    std::string answer;
    ASSERT_TRUE(WaitUntil([&] {
        answer = Ask("panel", 30s);
        return answer.rfind("1 1\n", 0) == 0 || !window.Running();
    }, 300s)) << "the window under Wine did not open and read the board; last answer:\n"
               << answer << WhatWineSees();
    ASSERT_TRUE(window.Running()) << "the window under Wine ended";

    // Where Wine's bridge hands the window other details than Windows would, the
    // window shows what it was given: the manufacturer string is always "hidraw" there,
    // and the board's version, which has no USB parent here, 0, while Linux finds
    // neither for this board (nor its product string, which Wine takes from the
    // kernel's name of the device). Those lines are checked for what Wine gives and
    // left out of the comparison.
    const std::map<std::string, std::string> bridged = {
        {"lblManuf", "lblManuf ' hidraw'"},
        {"lblProduct", "lblProduct ' ZAPRIX USB input interface'"},
        {"lblVersion", "lblVersion ' 0.0'"},
    };
    const auto name = [](const std::string& line) { return line.substr(0, line.find(' ')); };
    const auto compare = [&](std::vector<std::string> linuxLines, const std::string& wineAnswer, const char* step) {
        SCOPED_TRACE(step);
        std::vector<std::string> wineLines = Lines(wineAnswer);
        ASSERT_FALSE(wineLines.empty());
        wineLines.erase(wineLines.begin());  // "connected loaded"
        for (const auto& [control, given] : bridged) {
            const auto wine = std::find_if(wineLines.begin(), wineLines.end(),
                                           [&](const std::string& line) { return name(line) == control; });
            ASSERT_NE(wine, wineLines.end()) << control;
            EXPECT_EQ(*wine, given) << "Wine's bridge gave other details than before";
            wineLines.erase(wine);
            std::erase_if(linuxLines, [&](const std::string& line) { return name(line) == control; });
        }
        std::vector<std::string> onlyLinux, onlyWine;
        std::set_difference(linuxLines.begin(), linuxLines.end(), wineLines.begin(), wineLines.end(),
                            std::back_inserter(onlyLinux));
        std::set_difference(wineLines.begin(), wineLines.end(), linuxLines.begin(), linuxLines.end(),
                            std::back_inserter(onlyWine));
        std::string told;
        for (const auto& line : onlyLinux) told += "  Linux: " + line + "\n";
        for (const auto& line : onlyWine) told += "  Wine:  " + line + "\n";
        EXPECT_TRUE(told.empty()) << "the two windows show the board differently:\n" << told;
    };
    compare(linuxShown[0], answer, "opened");

    answer = Ask("pick Enc5 2");
    EXPECT_EQ(BoardRegisters(), linuxWrote[0]) << "the pick wrote other registers than on Linux";
    answer = Ask("click Check1_0");
    EXPECT_EQ(BoardRegisters(), linuxWrote[1]) << "the click wrote other registers than on Linux";
    compare(linuxShown[1], answer, "after the pick and the click");

    const wine::Run close = Session().Exec(wine::Windows("tests/windows/zaprix_close_window.exe", {Title}), 120s);
    EXPECT_EQ(close.code, 0) << close.err;
    EXPECT_TRUE(WaitUntil([&] { return !window.Running(); }, 120s)) << "the window did not close";
    EXPECT_EQ(window.Stop(SIGKILL, 10s), 0);
}

}  // namespace
}  // namespace zaprix::vmtest
