// Boards that say anything: report lengths from 0 to 65535, strings without their
// terminator, pages full of values no setting has, and a machine crowded with
// interfaces. Each goes through start-up, a load, writes, ticks and the
// self-diagnostic. The simulated platform copies exactly the length it is handed, so
// a buffer shorter than its length is caught by the address sanitizer in that run.

#include "Books.h"
#include "protocol/InputReport.h"

#include <QPushButton>

#include <string>

namespace zaprix::test {
namespace {

using device::sim::SimInterface;

void ClickSelftest(Rig& rig) { rig.Find<QPushButton>(QStringLiteral("Selftest"))->click(); }

QString Shown(const Rig& rig, const char* list) { return rig.List(QString::fromLatin1(list))->currentText(); }

// --- report lengths ---

struct Lengths {
    std::uint16_t input;
    std::uint16_t feature;
};

std::vector<Lengths> LengthCases() {
    std::vector<Lengths> cases;
    for (const std::uint16_t n : {0, 1, 3, 4, 16, 17, 32, 33, 64, 65, 66, 1000, 65535}) {
        cases.push_back({n, 65});
        if (n != 65) cases.push_back({17, n});
        if (n != 17 && n != 65) cases.push_back({n, n});
    }
    return cases;
}

void PrintTo(const Lengths& l, std::ostream* os) { *os << "input " << l.input << ", feature " << l.feature; }

struct HostileLengths : ::testing::TestWithParam<Lengths> {};

TEST_P(HostileLengths, StartLoadWriteTickAndDiagnose) {
    const auto [input, feature] = GetParam();
    Rig rig;
    SimInterface hostile = device::sim::MakeBoard(u"H1");
    hostile.inputReportByteLength = input;
    hostile.featureReportByteLength = feature;
    const DeviceId id = rig.AddBoard(hostile);
    auto& board = rig.platform.Board(id);
    board.SetEncoderMode(16, 0x08);  // the last byte of the encoder page, byte 32
    board.SetRegister(0x4E, 9);      // the last byte of the general page, byte 16
    board.SetPressed(1, true);
    board.SetPressed(128, true);
    board.selfTestVerdict = 7;

    rig.Start();
    const auto& link = rig.window->Link();
    ASSERT_TRUE(link.Connected);
    EXPECT_TRUE(link.SettingsLoaded);
    // The read-back needs a request frame of four bytes; a field is read only when the
    // page holds its byte.
    const bool readBack = feature >= 4;
    for (int load = 0; load < 2; ++load) {
        EXPECT_EQ(Shown(rig, "Enc16").toStdString(), readBack && feature >= 33 ? "1:4" : "off");
        EXPECT_EQ(Shown(rig, "RotStart").toStdString(), readBack && feature >= 17 ? "10" : "Auto");
        EXPECT_TRUE(rig.SettingWrites().empty());
        rig.platform.ClearCalls();
        rig.window->LoadDeviceSettings();
    }

    rig.platform.ClearCalls();
    rig.UserPicks(QStringLiteral("Enc1"), 1);
    rig.UserClicks(QStringLiteral("Check1_3"));
    const auto writes = rig.SettingWrites();
    // The encoder, then the invert bytes the page carried (bytes 11 to 14); the
    // clicked box's byte is one of them, or none goes: its other inputs are not known.
    const std::size_t invertBytesRead = feature > 11 ? std::min<std::size_t>(4, feature - 11u) : 0;
    EXPECT_EQ(writes.size(), feature >= 4 ? 1 + invertBytesRead : 0u);
    for (const auto& frame : writes) EXPECT_EQ(frame.size(), feature);
    EXPECT_EQ(board.EncoderMode(1), feature >= 4 ? 0x02 : 0x00);

    // The board's own reports, then reads of every awkward size.
    for (int tick = 0; tick < 3; ++tick) rig.Tick();
    const bool reports = input >= 2 && input <= protocol::InputReadLength;
    EXPECT_EQ(rig.window->Grid().ShowsPressed(0), reports);
    EXPECT_EQ(rig.window->Grid().ShowsPressed(127), reports && input >= 17);
    for (const std::size_t size : {std::size_t{1}, std::size_t{input} - 1, std::size_t{input},
                                   std::size_t{input} + 1, protocol::InputReadLength}) {
        if (size == 0 || size > protocol::InputReadLength) continue;
        board.QueueRead(std::vector<std::uint8_t>(size, 0xA5));
        rig.Tick();
        ASSERT_TRUE(link.Connected);
    }

    rig.platform.ClearCalls();
    ClickSelftest(rig);
    // A frame of one byte cannot carry the request's code, so the board refuses it.
    EXPECT_EQ(rig.Label(QStringLiteral("TestResult"))->text().toStdString(), feature >= 2 ? "Failed on B7" : "");
    for (const auto& call : rig.platform.CallsOf(Op::HidD_SetFeature)) EXPECT_EQ(call.length, feature);
    ExpectNoVerdictAfterAFailedExchange(rig);
    rig.ExpectCleanBooks();
}

INSTANTIATE_TEST_SUITE_P(Boards, HostileLengths, ::testing::ValuesIn(LengthCases()),
                         [](const ::testing::TestParamInfo<Lengths>& info) {
                             return "Input" + std::to_string(info.param.input) + "Feature" +
                                    std::to_string(info.param.feature);
                         });

// --- strings ---

struct Strings {
    const char* name;
    void (*shape)(SimInterface&);
    std::string serial;        // as listed, UTF-8
    std::string manufacturer;  // as shown after the label's leading space, UTF-8
    bool connects = true;
};

std::u16string Units(std::size_t count, char16_t unit) { return std::u16string(count, unit); }

const Strings StringCases[] = {
    // 127 code units fill the 254 bytes the query is given: no room for a terminator.
    {"NoTerminator",
     [](SimInterface& s) {
         s.serialNumber = Units(127, u'A');
         s.manufacturer = Units(127, u'M');
         s.product = Units(127, u'P');
         s.indexedString42 = u"ZAPRIX" + Units(121, u'X');
     },
     std::string(127, 'A'), std::string(127, 'M')},
    // Far more code units than a descriptor holds, none of them zero: what fits of them.
    {"LongerThanAnyDescriptor",
     [](SimInterface& s) {
         s.serialNumber = Units(400, u'\u4142');
         s.manufacturer = Units(400, u'\uFFFF');
         s.product = Units(400, u'\u0101');
         s.indexedString42 = u"ZAPRIX" + Units(400, u'\uFFFF');
     },
     [] {
         std::string text;
         for (int i = 0; i < 127; ++i) text += "\u4142";
         return text;
     }(),
     [] {
         std::string text;
         for (int i = 0; i < 127; ++i) text += "\uFFFF";
         return text;
     }()},
    // Surrogates out of their pairs, in every place: each shows as U+FFFD.
    {"BrokenSurrogates",
     [](SimInterface& s) {
         s.serialNumber = u"\xDC00" u"A\xD800";
         s.manufacturer = Units(127, u'\xD800');
     },
     "\uFFFD" "A" "\uFFFD", [] {
         std::string text;
         for (int i = 0; i < 127; ++i) text += "\uFFFD";
         return text;
     }()},
    {"RichText", [](SimInterface& s) { s.manufacturer = u"<b>bold</b>"; }, "S", "<b>bold</b>"},
    {"Empty",
     [](SimInterface& s) {
         s.serialNumber = u"";
         s.manufacturer = u"";
         s.product = u"";
     },
     "", ""},
    // The tag itself without its terminator; then no tag at all, on a board whose
    // product ID is not in the ranges, which is no board.
    {"TagWithoutTerminator", [](SimInterface& s) { s.indexedString42 = u"ZAPRIX"; }, "S", "ZAPRIX"},
    {"NoTagOutsideTheRanges",
     [](SimInterface& s) {
         s.indexedString42 = Units(50, u'\u5A5A');
         s.productId = 9999;
     },
     "", "", false},
};

void PrintTo(const Strings& s, std::ostream* os) { *os << s.name; }

struct HostileStrings : ::testing::TestWithParam<Strings> {};

TEST_P(HostileStrings, ListedAndShownWithinTheirBuffers) {
    const Strings& c = GetParam();
    Rig rig;
    SimInterface hostile = device::sim::MakeBoard(u"S");
    c.shape(hostile);
    rig.AddBoard(hostile);
    rig.Start();
    ASSERT_EQ(rig.window->Link().Connected, c.connects);
    if (c.connects) {
        EXPECT_EQ(rig.SerialEntries(), std::vector<std::string>{c.serial});
        const QLabel* manufacturer = rig.Label(QStringLiteral("lblManuf"));
        EXPECT_EQ(manufacturer->text().toStdString(), " " + c.manufacturer);
        EXPECT_EQ(manufacturer->textFormat(), Qt::PlainText);
        rig.platform.ClearCalls();
        rig.UserPicks(QStringLiteral("Delay"), 3);
        EXPECT_EQ(rig.SettingWrites().size(), 1u);
        ClickSelftest(rig);
        EXPECT_EQ(rig.Label(QStringLiteral("TestResult"))->text().toStdString(), "Passed");
    } else {
        EXPECT_TRUE(rig.SerialEntries().empty());
    }
    for (int tick = 0; tick < 3; ++tick) rig.Tick();
    EXPECT_EQ(rig.window->Link().Connected, c.connects);
    rig.ExpectCleanBooks();
}

INSTANTIATE_TEST_SUITE_P(Boards, HostileStrings, ::testing::ValuesIn(StringCases),
                         [](const ::testing::TestParamInfo<Strings>& info) { return std::string(info.param.name); });

// --- pages ---

// Every byte value in every field of both pages, with a page of another tag beside
// them: a value that no entry has leaves its list with no selection rather than a
// default the board does not hold, and nothing of a load is ever written back.
TEST(HostilePages, EveryValueInEveryField) {
    Rig rig;
    const DeviceId id = rig.AddBoard(u"P1");
    rig.Start();
    auto& board = rig.platform.Board(id);
    for (int v = 0; v <= 255; ++v) {
        SCOPED_TRACE("value " + std::to_string(v));
        const auto value = static_cast<std::uint8_t>(v);
        std::vector<std::uint8_t> general(65, value), encoder(65, value), other(65, value);
        general[0] = encoder[0] = other[0] = 0;
        general[1] = 0x40;
        encoder[1] = 0x20;
        other[1] = value == 0x40 || value == 0x20 ? 0x60 : value;
        board.scriptedPages = {other, general, encoder};
        rig.platform.ClearCalls();
        rig.window->LoadDeviceSettings();
        ASSERT_TRUE(rig.window->Link().SettingsLoaded);
        EXPECT_TRUE(rig.SettingWrites().empty());

        EXPECT_EQ(rig.List(QStringLiteral("Delay"))->currentIndex(), v >= 1 && v <= 25 ? v - 1 : -1);
        EXPECT_EQ(rig.List(QStringLiteral("RotStart"))->currentIndex(), v == 255 ? 0 : (v <= 32 ? v : -1));
        EXPECT_EQ(rig.Box(QStringLiteral("RotaryPulse"))->isChecked(), (v & 1) != 0);
        const int mode = (v & 8) ? 3 : (v & 4) ? 2 : (v & 2) ? 1 : 0;
        for (int n = 1; n <= 16; ++n) {
            EXPECT_EQ(rig.List(QStringLiteral("Enc%1").arg(n))->currentIndex(), mode) << "Enc" << n;
        }
        for (int box = 0; box < 32; ++box) {
            EXPECT_EQ(rig.Box(QStringLiteral("Check1_%1").arg(box))->isChecked(), ((v >> (box % 8)) & 1) != 0);
        }
    }
    // The panel still takes the user's changes, the ticks and the diagnostic.
    rig.platform.ClearCalls();
    rig.UserPicks(QStringLiteral("Delay"), 24);
    EXPECT_EQ(rig.SettingWrites().size(), 1u);
    EXPECT_EQ(board.Register(0x40), 25);
    for (int tick = 0; tick < 3; ++tick) rig.Tick();
    rig.Find<QPushButton>(QStringLiteral("Selftest"))->click();
    EXPECT_EQ(rig.Label(QStringLiteral("TestResult"))->text().toStdString(), "Passed");
    rig.ExpectCleanBooks();
}

// --- a crowded machine ---

struct Machine {
    const char* name;
    int interfaces;
    bool (*isBoard)(int position);
};

const Machine Machines[] = {
    {"FiveHundredBoards", 500, [](int) { return true; }},
    {"ThreeBoardsAmongFiveHundred", 500, [](int p) { return p == 0 || p == 250 || p == 499; }},
};

void PrintTo(const Machine& m, std::ostream* os) { *os << m.name; }

struct CrowdedMachine : ::testing::TestWithParam<Machine> {};

TEST_P(CrowdedMachine, ListsEveryBoardAndKeepsTheBooks) {
    const Machine& m = GetParam();
    Rig rig;
    std::vector<std::string> serials;
    DeviceId last = device::sim::NoDevice;
    for (int p = 0; p < m.interfaces; ++p) {
        if (!m.isBoard(p)) {
            rig.platform.Plug(device::sim::MakeMouse());
            continue;
        }
        std::string serial = std::to_string(p);
        serial.insert(serial.begin(), 'Z');
        serials.push_back(serial);
        last = rig.AddBoard(std::u16string(serial.begin(), serial.end()));
    }
    rig.Start();
    EXPECT_EQ(rig.SerialEntries(), serials);
    ASSERT_TRUE(rig.window->Link().Connected);
    EXPECT_EQ(rig.platform.DeviceOf(rig.window->Link().FeatureHandle), last);
    rig.ExpectCleanBooks();

    rig.platform.ClearCalls();
    rig.UserPicks(QStringLiteral("Enc2"), 3);
    EXPECT_EQ(rig.SettingWrites().size(), 1u);
    ClickSelftest(rig);
    EXPECT_EQ(rig.Label(QStringLiteral("TestResult"))->text().toStdString(), "Passed");
    rig.UserPicks(QStringLiteral("SerNo"), 0);
    EXPECT_EQ(rig.List(QStringLiteral("SerNo"))->currentText().toStdString(), serials.front());
    rig.platform.Unplug(rig.platform.DeviceOf(rig.window->Link().FeatureHandle));
    for (int tick = 0; tick < 3; ++tick) rig.Tick();
    // The rescan lists the boards still there and opens the last of them.
    EXPECT_EQ(rig.SerialEntries().size(), serials.size() - 1);
    EXPECT_TRUE(rig.window->Link().Connected);
    rig.ExpectCleanBooks();
}

INSTANTIATE_TEST_SUITE_P(Machines, CrowdedMachine, ::testing::ValuesIn(Machines),
                         [](const ::testing::TestParamInfo<Machine>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zaprix::test
