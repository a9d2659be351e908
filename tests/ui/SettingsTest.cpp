// The settings panel on real widgets: loaded from the board, gated by firmware, and
// every user change written at once, with nothing written that the user did not ask.

#include "Frames.h"
#include "Rig.h"

#include "device/Enumeration.h"

namespace zaprix::test {
namespace {

using test::Frame;

// Builds a frame a test expects on the wire, to compare with SentFeatures or SettingWrites. The
// default of 65 bytes fits the boards plugged in unchanged; a board with another
// featureReportByteLength needs that length passed, or the frames differ in size.
Frame Write(std::uint8_t command, std::uint8_t value, std::size_t length = 65) {
    return test::SettingWrite(command, value, length);
}

using test::Page;

// A test plugs a board, starts the window, works the widgets by name, then compares the frames
// sent and the board's registers. Two numberings meet here: the boxes Check1_n count from 0, while
// Inverted(n) and the captions count from 1, so Check1_6 is B7.
class Settings : public ::testing::Test {
protected:
    // The id is stored first so that Board() finds the board, and the calls are cleared last so
    // that a test counts from zero after the load's traffic. A failed assertion here leaves only
    // this helper, not the test that called it.
    void StartWith(const device::sim::SimInterface& board) {
        id = rig.AddBoard(board);
        rig.Start();
        ASSERT_TRUE(rig.window->Link().SettingsLoaded);
        rig.platform.ClearCalls();
    }
    void StartWithBoard() { StartWith(device::sim::MakeBoard(u"S1")); }
    // Needs id from a plugged board, so a test that prepares registers before the load sets id
    // itself instead of using StartWith.
    device::sim::SimulatedBoard& Board() { return rig.platform.Board(id); }
    int Selected(const char* list) const { return rig.List(QString::fromLatin1(list))->currentIndex(); }
    QString Shown(const char* list) const { return rig.List(QString::fromLatin1(list))->currentText(); }

    Rig rig;
    DeviceId id = 0;
};

TEST_F(Settings, LoadingSendsOnlyTheRequestAndReadsEightPages) {
    auto board = device::sim::MakeBoard(u"S1");
    id = rig.AddBoard(board);
    // The registers are set before the start, so the panel can have these values only from the
    // load. Mode 0x08 shows as "1:4", and 20 steps of 8 ms give "160 ms".
    Board().SetEncoderMode(3, 0x08);
    Board().SetInverted(7, true);
    Board().SetRegister(0x4D, 1);
    Board().SetRegister(0x40, 20);
    rig.Start();
    Frame request(65, 0);
    request[1] = 0xE0;
    request[3] = 0x05;
    // Compares the list of whole frames, so a second feature report or one more nonzero byte fails
    // too.
    EXPECT_EQ(rig.SentFeatures(), std::vector<Frame>{request});
    EXPECT_EQ(rig.platform.CountOf(Op::HidD_GetFeature), 8u);
    EXPECT_EQ(Board().SettingWrites(), 0);
    // And the panel shows what the board holds.
    EXPECT_EQ(Shown("Enc3").toStdString(), "1:4");
    EXPECT_TRUE(rig.Box(QStringLiteral("Check1_6"))->isChecked());
    EXPECT_TRUE(rig.Box(QStringLiteral("RotaryPulse"))->isChecked());
    EXPECT_EQ(Shown("Delay").toStdString(), "160 ms");
}

TEST_F(Settings, EachUserChangeIsOneWriteWithTheBoardsBytes) {
    StartWithBoard();
    struct Pick {
        const char* list;
        int position;
        Frame frame;
    };
    // Encoder n writes to 0x20 + 2 * (n - 1), so Enc5 uses 0x28 and Enc16 uses 0x3E, with 0, 2, 4
    // or 8 for positions 0 to 3. Delay sends its position plus one to 0x40. RotStart sends its
    // position to 0x4E, except that position 0 sends 255.
    const Pick picks[] = {
        {"Enc5", 1, Write(0x28, 0x02)}, {"Enc5", 2, Write(0x28, 0x04)}, {"Enc5", 3, Write(0x28, 0x08)},
        {"Enc5", 0, Write(0x28, 0x00)}, {"Enc1", 1, Write(0x20, 0x02)}, {"Enc16", 3, Write(0x3E, 0x08)},
        {"Delay", 0, Write(0x40, 1)},   {"Delay", 24, Write(0x40, 25)}, {"RotStart", 0, Write(0x4E, 255)},
        {"RotStart", 1, Write(0x4E, 1)}, {"RotStart", 32, Write(0x4E, 32)},
    };
    for (const Pick& p : picks) {
        SCOPED_TRACE(std::string(p.list) + " " + std::to_string(p.position));
        // Cleared in each round, so the comparison sees the frames of one pick and a repeated
        // write would fail it.
        rig.platform.ClearCalls();
        rig.UserPicks(QString::fromLatin1(p.list), p.position);
        EXPECT_EQ(rig.SentFeatures(), std::vector<Frame>{p.frame});
    }
    // The picks run in order on one board, so the last one for each list is what remains: Enc5
    // ended on position 0 and RotStart on 32.
    EXPECT_EQ(Board().EncoderMode(5), 0);
    EXPECT_EQ(Board().EncoderMode(16), 8);
    EXPECT_EQ(Board().Register(0x4E), 32);

    rig.platform.ClearCalls();
    rig.UserClicks(QStringLiteral("RotaryPulse"));
    rig.UserClicks(QStringLiteral("RotaryPulse"));
    EXPECT_EQ(rig.SentFeatures(), (std::vector<Frame>{Write(0x4D, 1), Write(0x4D, 0)}));
}

TEST_F(Settings, AnyInvertBoxSendsTheWholeGroupOfFour) {
    StartWithBoard();
    // B10 is index 9: 9 / 8 = 1 selects the second byte, 0x4A, and the remainder 1 selects the bit
    // 0x02. The other three bytes go out as they stand, here zero.
    rig.UserClicks(QStringLiteral("Check1_9"));
    EXPECT_EQ(rig.SentFeatures(), (std::vector<Frame>{Write(0x49, 0x00), Write(0x4A, 0x02), Write(0x4B, 0x00),
                                                      Write(0x4C, 0x00)}));
    for (int e = 0; e < 32; ++e) {
        // Box 9 is checked already from the click above; a second click would clear it again.
        if (e != 9) rig.Box(QStringLiteral("Check1_%1").arg(e))->click();
    }
    rig.platform.ClearCalls();
    rig.UserClicks(QStringLiteral("Check1_31"));  // clears B32
    // B32 is bit 7 of the fourth byte, so 0xFF becomes 0x7F while the other three bytes are
    // repeated unchanged.
    EXPECT_EQ(rig.SentFeatures(), (std::vector<Frame>{Write(0x49, 0xFF), Write(0x4A, 0xFF), Write(0x4B, 0xFF),
                                                      Write(0x4C, 0x7F)}));
    EXPECT_TRUE(Board().Inverted(1));
    EXPECT_FALSE(Board().Inverted(32));
}

TEST_F(Settings, InvertBytesTheBoardNeverSentAreNotWrittenOver) {
    // A feature report of 12 bytes carries only the first invert byte of the page.
    auto desc = device::sim::MakeBoard(u"S1");
    // A register's place in its page is its number minus the page's, plus 2: 0x49 - 0x40 + 2 = 11,
    // the last index of a 12-byte report. The bytes for B9 to B32 would sit at 12 to 14.
    desc.featureReportByteLength = 12;
    id = rig.AddBoard(desc);
    Board().SetInverted(20, true);
    Board().SetInverted(2, true);
    rig.Start();
    ASSERT_TRUE(rig.Box(QStringLiteral("Check1_1"))->isChecked());
    rig.platform.ClearCalls();
    rig.UserClicks(QStringLiteral("Check1_3"));
    // B2 from the load gives 0x02 and B4 from the click gives 0x08, together 0x0A. No frame goes
    // to 0x4A, 0x4B or 0x4C: the window never read them, and a zero written there would clear B20.
    EXPECT_EQ(rig.SentFeatures(), std::vector<Frame>{Write(0x49, 0x0A, 12)});
    EXPECT_TRUE(Board().Inverted(20));

    // With no general page at all, a box's byte is read first; when it still does not
    // come, nothing is written (its seven other inputs would be cleared), the box goes
    // back and the user is told.
    Rig blind;
    const auto other = blind.AddBoard(u"S2");
    blind.platform.Board(other).SetInverted(9, true);
    // Only the reads fail; a feature report can still be sent. The load's request therefore gets
    // through, but no invert byte ever reaches the window.
    blind.platform.FailAlways(Op::HidD_GetFeature);
    blind.Start();
    blind.platform.ClearCalls();
    blind.UserClicks(QStringLiteral("Check1_9"));
    // SettingWrites keeps frames with 0xEE in byte 1, which leaves out the read-back request
    // counted next.
    EXPECT_TRUE(blind.SettingWrites().empty());
    EXPECT_EQ(blind.SentFeatures().size(), 1u);  // the read-back request of the read made first
    EXPECT_FALSE(blind.Box(QStringLiteral("Check1_9"))->isChecked());
    EXPECT_TRUE(blind.platform.Board(other).Inverted(9));
    EXPECT_THAT(blind.Told(), ::testing::ElementsAre(::testing::HasSubstr("Invert B10 was not changed")));

    // Once the board answers again, the read made first gives the byte's other bits.
    blind.platform.ClearFailures();
    // The read brings 0x01 for B9 and the click adds 0x02 for B10, so the byte becomes 0x03 and
    // both inputs end inverted.
    blind.UserClicks(QStringLiteral("Check1_9"));
    EXPECT_TRUE(blind.Box(QStringLiteral("Check1_9"))->isChecked());
    EXPECT_TRUE(blind.Box(QStringLiteral("Check1_8"))->isChecked());  // shown from that read
    EXPECT_TRUE(blind.platform.Board(other).Inverted(9));
    EXPECT_TRUE(blind.platform.Board(other).Inverted(10));
}

// A write the board does not take: the control shows again what the board holds, and
// the user is told which setting it was.
TEST_F(Settings, AChangeTheBoardDidNotTakeIsUndoneAndTold) {
    // The text in told is matched as a part of the message, so the wording around it may change.
    // The check is a plain function pointer, which a lambda converts to only without captures;
    // that is why the rig is passed in.
    struct Case {
        const char* control;
        int pick;  // a list's position; -1 for a box's click
        const char* told;
        bool (*shownAsBefore)(const Rig&);
    };
    // The messages speak in the panel's units: Delay position 11 is the value 12, and 12 * 8 = 96
    // ms; RotStart position 9 reads "10". Index 5 is the pulse width of an unchanged board, 48 ms.
    const Case cases[] = {
        {"Enc4", 3, "B7 B8 encoder mode to 1:4", [](const Rig& r) { return r.List("Enc4")->currentIndex() == 0; }},
        {"Delay", 11, "Pulse width to 96 ms", [](const Rig& r) { return r.List("Delay")->currentIndex() == 5; }},
        {"RotStart", 9, "Rotary switches starting position to 10",
         [](const Rig& r) { return r.List("RotStart")->currentIndex() == 0; }},
        {"RotaryPulse", -1, "Rotary switch produces button pulses to on",
         [](const Rig& r) { return !r.Box("RotaryPulse")->isChecked(); }},
        {"Check1_6", -1, "Invert B7 to on", [](const Rig& r) { return !r.Box("Check1_6")->isChecked(); }},
    };
    StartWithBoard();
    const auto registers = [this] {
        std::vector<std::uint8_t> all;
        // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
        // never end.
        for (int command = 0; command < 256; ++command) all.push_back(Board().Register(static_cast<std::uint8_t>(command)));
        return all;
    };
    const auto before = registers();
    rig.platform.FailAlways(Op::HidD_SetFeature);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        if (c.pick >= 0) {
            rig.UserPicks(QString::fromLatin1(c.control), c.pick);
        } else {
            rig.UserClicks(QString::fromLatin1(c.control));
        }
        EXPECT_TRUE(c.shownAsBefore(rig));
        // Told closes the boxes it reads, so each round finds just the message of its own change.
        EXPECT_THAT(rig.Told(), ::testing::ElementsAre(::testing::HasSubstr(c.told)));
    }
    EXPECT_EQ(registers(), before);
    // The invert click counts once although its group has four frames: the group stops at its
    // first refused write.
    EXPECT_EQ(rig.SentFeatures().size(), 5u);  // one attempt each, nothing more
    // Putting a control back is not a change of the user's: it writes nothing.
    rig.platform.ClearFailures();
    rig.platform.ClearCalls();
    rig.UserPicks(QStringLiteral("Enc4"), 3);
    EXPECT_EQ(rig.SettingWrites(), std::vector<Frame>{Write(0x26, 0x08)});
    EXPECT_TRUE(rig.Told().empty());
}

// The command line sets invert.B3 while the window is open: the window's next invert
// click reads the board first, keeps B3, and shows it.
TEST_F(Settings, AnInvertClickKeepsWhatAnotherProgramWrote) {
    device::sim::SimulatedBoardLocks locks;
    // Must come before the start, because Create passes the pointer to the window's constructor;
    // set later, it would not reach the window.
    rig.locks = &locks;
    StartWithBoard();
    device::HidLink otherLink;
    ASSERT_TRUE(device::ConnectBoard(rig.platform, otherLink, "S1"));
    // A second session on the same simulated board, with its own link but the same locks as the
    // window. It loads completely before it writes.
    app::BoardSession other(rig.platform, otherLink, &locks);
    ASSERT_TRUE(other.Load().outcome.Complete());
    // WriteInvert counts from 0 here: index 2 is B3, which is Inverted(3) on the board and the box
    // Check1_2.
    ASSERT_TRUE(other.WriteInvert(2, true).Written());
    EXPECT_FALSE(rig.Box(QStringLiteral("Check1_2"))->isChecked());  // the window has not read it yet

    rig.platform.ClearCalls();
    rig.UserClicks(QStringLiteral("Check1_0"));
    EXPECT_TRUE(Board().Inverted(1));
    EXPECT_TRUE(Board().Inverted(3));
    EXPECT_TRUE(rig.Box(QStringLiteral("Check1_0"))->isChecked());
    EXPECT_TRUE(rig.Box(QStringLiteral("Check1_2"))->isChecked());
    // Counts setting writes rather than feature reports, since the read made before the write
    // sends a request of its own. The first of the four bytes has to carry B1 and B3, 0x01 + 0x04
    // = 0x05.
    EXPECT_EQ(rig.SettingWrites().size(), 4u);
    EXPECT_TRUE(rig.Told().empty());
    // The test opened this second link, so the test closes its three handles; the window has a
    // link of its own.
    for (const device::Handle handle : {otherLink.FeatureHandle, otherLink.ReadHandle, otherLink.ReadEvent}) {
        (void)rig.platform.CloseHandle(handle);
    }
}

TEST_F(Settings, AWrittenSettingComesBackOnTheNextLoad) {
    StartWithBoard();
    rig.UserPicks(QStringLiteral("Enc7"), 2);
    rig.UserPicks(QStringLiteral("Delay"), 11);
    rig.UserPicks(QStringLiteral("RotStart"), 9);
    rig.UserClicks(QStringLiteral("Check1_20"));
    rig.UserClicks(QStringLiteral("RotaryPulse"));
    // The platform belongs to the rig and outlives the window, so the board keeps its registers.
    // Start finds the pointer null and creates a new window.
    rig.window.reset();  // a new run of the program: nothing but the board remembers
    rig.Start();
    EXPECT_EQ(Shown("Enc7").toStdString(), "1:2");
    EXPECT_EQ(Shown("Delay").toStdString(), "96 ms");
    EXPECT_EQ(Shown("RotStart").toStdString(), "10");
    EXPECT_TRUE(rig.Box(QStringLiteral("Check1_20"))->isChecked());
    EXPECT_TRUE(rig.Box(QStringLiteral("RotaryPulse"))->isChecked());
}

TEST_F(Settings, NothingIsWrittenWithoutABoardOrToABoardThatCannotHoldAWrite) {
    rig.Start();  // no board
    // Boxes are clicked but no list is used, because UserPicks asserts an enabled list and without
    // a board the lists are disabled.
    rig.UserClicks(QStringLiteral("RotaryPulse"));
    rig.UserClicks(QStringLiteral("Check1_3"));
    EXPECT_TRUE(rig.SentFeatures().empty());

    Rig tiny;
    auto board = device::sim::MakeBoard(u"T");
    // Three bytes are too few for a setting write. The load still counts as done and leaves Enc2
    // usable, so it is the write itself that must hold back.
    board.featureReportByteLength = 3;
    tiny.AddBoard(board);
    tiny.Start();
    ASSERT_TRUE(tiny.window->Link().SettingsLoaded);
    tiny.platform.ClearCalls();
    tiny.UserPicks(QStringLiteral("Enc2"), 1);
    tiny.UserClicks(QStringLiteral("Check1_3"));
    tiny.UserClicks(QStringLiteral("RotaryPulse"));
    EXPECT_TRUE(tiny.SentFeatures().empty());
}

TEST_F(Settings, TwoLoadsLeaveEveryListWithExactlyItsEntries) {
    StartWithBoard();
    // The start has loaded once already; a second load that added entries without emptying the
    // lists first would double them.
    rig.window->LoadDeviceSettings();
    for (int n = 1; n <= 16; ++n) EXPECT_EQ(rig.List(QStringLiteral("Enc%1").arg(n))->count(), 4) << n;
    // The 25 pulse widths run from 8 ms to 200 ms in steps of 8. RotStart has "Auto" and then "2"
    // to "33", so from position 1 on, position n shows n + 1.
    EXPECT_EQ(rig.List(QStringLiteral("Delay"))->count(), 25);
    EXPECT_EQ(rig.List(QStringLiteral("RotStart"))->count(), 33);
    EXPECT_EQ(rig.List(QStringLiteral("RotStart"))->itemText(1).toStdString(), "2");
    EXPECT_EQ(rig.List(QStringLiteral("RotStart"))->itemText(32).toStdString(), "33");
    EXPECT_EQ(rig.List(QStringLiteral("Delay"))->itemText(24).toStdString(), "200 ms");
    EXPECT_TRUE(rig.SettingWrites().empty());
}

TEST_F(Settings, VersionLabelAndGates) {
    struct Case {
        std::uint16_t version;
        const char* label;
        bool gateA, gateB;
    };
    // The label is a space, the high byte, a dot and the low byte in hex without padding: 0x010A
    // gives " 1.A" and 0x0110 gives " 1.10". Gate A opens at 0x0102 and gate B at 0x0103. The
    // whole number is compared, so 0x0200 passes both although its low byte is 0.
    const Case cases[] = {{0x00FF, " 0.FF", false, false}, {0x0100, " 1.0", false, false},
                          {0x0101, " 1.1", false, false},  {0x0102, " 1.2", true, false},
                          {0x0103, " 1.3", true, true},    {0x010A, " 1.A", true, true},
                          {0x0110, " 1.10", true, true},   {0x0200, " 2.0", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Rig one;
        auto board = device::sim::MakeBoard(u"V");
        board.versionNumber = c.version;
        const auto board_id = one.AddBoard(board);
        // A value other than "Auto", so that position 4 in a disabled list can have come only from
        // the board.
        one.platform.Board(board_id).SetRegister(0x4E, 4);
        one.Start();
        EXPECT_EQ(one.Label(QStringLiteral("lblVersion"))->text().toStdString(), c.label);
        EXPECT_EQ(one.List(QStringLiteral("RotStart"))->isEnabled(), c.gateA);
        EXPECT_EQ(one.Label(QStringLiteral("Label22"))->isEnabled(), c.gateA);
        EXPECT_EQ(one.Find<QPushButton>(QStringLiteral("Selftest"))->isEnabled(), c.gateB);
        EXPECT_EQ(one.Label(QStringLiteral("TestResult"))->isEnabled(), c.gateB);
        // Closed or open, the list holds its entries and the board's value.
        EXPECT_EQ(one.List(QStringLiteral("RotStart"))->count(), 33);
        EXPECT_EQ(one.List(QStringLiteral("RotStart"))->currentIndex(), 4);
    }
}

TEST_F(Settings, DeviceStringsAsTheBoardGivesThem) {
    struct Case {
        const char* name;
        std::optional<std::u16string> manufacturer, product;
        const char* manufacturerShown;
        const char* productShown;
        bool versionShown;
    };
    // A string that was read appears after one space; a failed one leaves its label empty. When
    // the manufacturer fails, the product is still shown, but the version stays blank and both
    // version gates stay closed. A null manufacturerShown marks the sixty-letter text that the
    // loop builds.
    const Case cases[] = {
        {"three letters", u"ABC", u"Pad", " ABC", " Pad", true},
        {"sixty characters, whole", std::u16string(60, u'M'), u"P", nullptr, " P", true},
        {"beyond Latin-1", u"AB\u0200CD", u"\u20AC", " AB\u0200CD", " \u20AC", true},
        {"rich text stays text", u"<b>bold</b>", u"<i>x</i>", " <b>bold</b>", " <i>x</i>", true},
        {"manufacturer fails, product does not", std::nullopt, u"Only product", "", " Only product", false},
        {"product shorter than manufacturer", u"LONG MAKER", u"ab", " LONG MAKER", " ab", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig one;
        auto board = device::sim::MakeBoard(u"D");
        board.manufacturer = c.manufacturer;
        board.product = c.product;
        one.AddBoard(board);
        one.Start();
        const QLabel* manufacturer = one.Label(QStringLiteral("lblManuf"));
        if (c.manufacturerShown != nullptr) {
            EXPECT_EQ(manufacturer->text().toStdString(), c.manufacturerShown);
        } else {
            EXPECT_EQ(manufacturer->text().toStdString(), " " + std::string(60, 'M'));
        }
        EXPECT_EQ(one.Label(QStringLiteral("lblProduct"))->text().toStdString(), c.productShown);
        EXPECT_EQ(one.Label(QStringLiteral("lblVersion"))->text().isEmpty(), !c.versionShown);
        EXPECT_EQ(one.List(QStringLiteral("RotStart"))->isEnabled(), c.versionShown);
        EXPECT_EQ(one.Find<QPushButton>(QStringLiteral("Selftest"))->isEnabled(), c.versionShown);
    }
}

TEST_F(Settings, ReadBackPagesInAnyOrderAndTheLastOneDecodedWins) {
    // 0x81 in byte 12 has bits 0 and 7 set, which are B9 and B16. 0xFE in byte 15 has bit 0 clear,
    // so RotaryPulse stays unchecked. The 5 in byte 16 shows as "6".
    const Frame general = Page(0x40, {{2, 6}, {12, 0x81}, {15, 0xFE}, {16, 5}});
    // Encoder modes sit in the even bytes from 2 on, and the highest of the bits 8, 4 and 2
    // decides: 0x0E reads "1:4", 0x06 reads "1:2", 0x02 reads "1:1". 0x01 and 0x10 have none of
    // them and read "off". The 0xFF in odd byte 3 must change nothing.
    const Frame encoders = Page(0x20, {{2, 0x0E}, {4, 0x06}, {6, 0x02}, {8, 0x01}, {10, 0x10}, {3, 0xFF}});
    const Frame otherGeneral = Page(0x40, {{2, 25}, {15, 0x01}, {16, 255}});
    // Decoded by mistake as a general page, byte 11 would check the boxes 0 to 7.
    const Frame stray = Page(0x60, {{2, 1}, {11, 0xFF}});
    const Frame empty = Page(0x00, {{2, 1}});
    const std::vector<std::vector<Frame>> orders = {
        {general, encoders, stray, empty, stray, stray, empty, stray},
        {encoders, stray, general, empty, stray, stray, empty, stray},
    };
    for (const auto& order : orders) {
        Rig one;
        const auto board = one.AddBoard(u"P");
        one.platform.Board(board).scriptedPages = order;
        one.Start();
        EXPECT_EQ(one.List(QStringLiteral("Delay"))->currentText().toStdString(), "48 ms");
        for (int e = 8; e < 16; ++e) {
            EXPECT_EQ(one.Box(QStringLiteral("Check1_%1").arg(e))->isChecked(), e == 8 || e == 15) << e;
        }
        EXPECT_FALSE(one.Box(QStringLiteral("Check1_0"))->isChecked());  // the stray page is ignored
        EXPECT_FALSE(one.Box(QStringLiteral("RotaryPulse"))->isChecked());
        EXPECT_EQ(one.List(QStringLiteral("RotStart"))->currentText().toStdString(), "6");
        const char* modes[] = {"1:4", "1:2", "1:1", "off", "off", "off"};
        for (int n = 1; n <= 6; ++n) {
            EXPECT_EQ(one.List(QStringLiteral("Enc%1").arg(n))->currentText().toStdString(), modes[n - 1]) << n;
        }
    }
    Rig repeated;
    const auto board = repeated.AddBoard(u"R");
    // The third page has the same number as the first two and replaces their values: 25 * 8 = 200
    // ms, 255 is "Auto", byte 15 turns RotaryPulse on, and B9 is no longer inverted.
    repeated.platform.Board(board).scriptedPages = {general, general, otherGeneral, stray,
                                                    stray,   stray,   stray,        stray};
    repeated.Start();
    EXPECT_EQ(repeated.List(QStringLiteral("Delay"))->currentText().toStdString(), "200 ms");
    EXPECT_EQ(repeated.List(QStringLiteral("RotStart"))->currentText().toStdString(), "Auto");
    EXPECT_TRUE(repeated.Box(QStringLiteral("RotaryPulse"))->isChecked());
    EXPECT_FALSE(repeated.Box(QStringLiteral("Check1_8"))->isChecked());
}

TEST_F(Settings, ValuesWithoutAnEntryShowNoSelectionAndTheRestIsStillDecoded) {
    Rig one;
    const auto board = one.AddBoard(u"X");
    // 26 is one above the last pulse width, 25, and 100 is above the last starting position, 32.
    // Byte 2 comes before the others, so a decoder that gave up on it would miss the invert byte
    // and RotaryPulse.
    one.platform.Board(board).scriptedPages = {Page(0x40, {{2, 26}, {11, 0x01}, {15, 1}, {16, 100}})};
    one.Start();
    // QComboBox uses -1 for no current entry. Showing it must not lead to a write, which would
    // replace a board value the panel merely has no entry for.
    EXPECT_EQ(one.List(QStringLiteral("Delay"))->currentIndex(), -1);
    EXPECT_EQ(one.List(QStringLiteral("RotStart"))->currentIndex(), -1);
    EXPECT_TRUE(one.Box(QStringLiteral("Check1_0"))->isChecked());
    EXPECT_TRUE(one.Box(QStringLiteral("RotaryPulse"))->isChecked());
    EXPECT_TRUE(one.SettingWrites().empty());
}

// Every feature exchange with a board that stopped answering costs the system's
// control timeout: a load ends at the first exchange that fails, keeps what the pages
// before it carried, and still completes.
TEST_F(Settings, ReadBackEndsAtItsFirstFailedExchange) {
    struct Case {
        const char* name;
        // The request uses up an answer too: with 1 the request succeeds and the first page fails,
        // and with 8 the request and seven pages succeed and the eighth page fails.
        int answersLeft;  // the board's, from the load's start
        std::size_t pageReads;
        bool generalShown, encoderShown;  // the board sends the general page first
    };
    const Case cases[] = {
        {"the request fails", 0, 0, false, false},
        {"the first page fails", 1, 1, false, false},
        {"the third page fails", 3, 3, true, true},
        {"the last page fails", 8, 8, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig one;
        const auto board = one.AddBoard(u"F");
        auto& b = one.platform.Board(board);
        b.SetEncoderMode(1, 8);
        b.SetRegister(0x40, 20);
        one.Start();
        ASSERT_EQ(one.List(QStringLiteral("Enc1"))->currentText().toStdString(), "1:4");
        // Limited only after a full load, so the panel already shows "1:4" and "160 ms". Old
        // values left standing by the second load can then be told from a reset.
        b.answersLeft = c.answersLeft;
        one.platform.ClearCalls();
        one.window->LoadDeviceSettings();

        // Loaded means that the load ran to its end, not that a page came: it holds even when the
        // request itself failed.
        EXPECT_TRUE(one.window->Link().SettingsLoaded);
        EXPECT_TRUE(one.List(QStringLiteral("Enc1"))->isEnabled());
        EXPECT_EQ(one.platform.CountOf(Op::HidD_SetFeature), 1u);
        EXPECT_EQ(one.platform.CountOf(Op::HidD_GetFeature), c.pageReads);
        // In the call log, no feature exchange follows the first one that failed.
        bool failed = false;
        for (const CallRecord& call : one.platform.Calls()) {
            if (call.op != Op::HidD_SetFeature && call.op != Op::HidD_GetFeature) continue;
            EXPECT_FALSE(failed) << "call " << call.sequence << " after a failed exchange";
            // The HidD calls return a BOOLEAN, so a result of 0 is a failure.
            if (call.result == 0) failed = true;
        }
        // With no failed call in the log, the loop above would have proved nothing.
        EXPECT_TRUE(failed);
        // "48 ms" and "off" are what a load leaves when the page for that setting never came.
        EXPECT_EQ(one.List(QStringLiteral("Delay"))->currentText().toStdString(), c.generalShown ? "160 ms" : "48 ms");
        EXPECT_EQ(one.List(QStringLiteral("Enc1"))->currentText().toStdString(), c.encoderShown ? "1:4" : "off");
        EXPECT_EQ(one.List(QStringLiteral("RotStart"))->currentText().toStdString(), "Auto");
    }
}

// A page the board answered short is not topped up with the page before it: the
// general page's pulse width of 8 (64 ms) sits in byte 2, where the encoder page has
// encoder 1, and 8 would read as "1:4".
TEST_F(Settings, AShortPageCarriesOnlyWhatTheBoardSent) {
    Rig one;
    const auto board = one.AddBoard(u"P");
    // The second answer ends right after its page number, 0x20 in byte 1, so it carries no encoder
    // byte.
    one.platform.Board(board).scriptedPages = {Page(0x40, {{2, 8}}), Frame{0x00, 0x20}};
    one.Start();
    EXPECT_EQ(one.List(QStringLiteral("Delay"))->currentText().toStdString(), "64 ms");
    EXPECT_EQ(one.List(QStringLiteral("Enc1"))->currentText().toStdString(), "off");
    const auto reads = one.platform.CallsOf(Op::HidD_GetFeature);
    ASSERT_GE(reads.size(), 2u);
    // The buffer after the read holds the page number and zeros to its full length. Reused without
    // clearing, it would still have the 8 in byte 2.
    EXPECT_EQ(reads[1].data, Page(0x20, {}));
}

TEST_F(Settings, ShortFeatureReportsDecodeOnlyTheFieldsInside) {
    Rig one;
    auto desc = device::sim::MakeBoard(u"S");
    desc.featureReportByteLength = 16;  // the general page's byte 16 lies outside
    const auto board = one.AddBoard(desc);
    auto& b = one.platform.Board(board);
    // With bytes 0 to 15 available, the pulse width is in byte 2, B25 in byte 14 and RotaryPulse
    // in byte 15, all inside.
    b.SetRegister(0x40, 2);
    b.SetRegister(0x4E, 9);
    b.SetRegister(0x4D, 1);
    b.SetInverted(25, true);
    b.SetEncoderMode(7, 0x04);  // byte 14: inside
    b.SetEncoderMode(8, 0x04);  // byte 16: outside
    one.Start();
    EXPECT_EQ(one.List(QStringLiteral("Delay"))->currentText().toStdString(), "16 ms");
    EXPECT_TRUE(one.Box(QStringLiteral("Check1_24"))->isChecked());
    EXPECT_TRUE(one.Box(QStringLiteral("RotaryPulse"))->isChecked());
    // The board's 9 would show as "10"; its byte is outside the report, so the list stays on
    // "Auto".
    EXPECT_EQ(one.List(QStringLiteral("RotStart"))->currentText().toStdString(), "Auto");
    EXPECT_EQ(one.List(QStringLiteral("Enc7"))->currentText().toStdString(), "1:2");
    EXPECT_EQ(one.List(QStringLiteral("Enc8"))->currentText().toStdString(), "off");
    const Frame request = one.SentFeatures().at(0);
    EXPECT_EQ(request.size(), 16u);
}

TEST_F(Settings, NoBoardLeavesThePanelResetAndDisabled) {
    rig.Start();
    for (int n = 1; n <= 16; ++n) {
        // No entries at all, against four after a load: the lists are filled by loading a board,
        // not by creating the window.
        EXPECT_EQ(rig.List(QStringLiteral("Enc%1").arg(n))->count(), 0);
        EXPECT_FALSE(rig.List(QStringLiteral("Enc%1").arg(n))->isEnabled());
    }
    EXPECT_EQ(rig.List(QStringLiteral("Delay"))->count(), 0);
    EXPECT_EQ(rig.List(QStringLiteral("RotStart"))->count(), 0);
    for (const char* label : {"lblManuf", "lblProduct", "lblVersion", "TestResult"}) {
        EXPECT_TRUE(rig.Label(QString::fromLatin1(label))->text().isEmpty()) << label;
    }
    EXPECT_FALSE(rig.window->Link().SettingsLoaded);
    EXPECT_FALSE(rig.Find<QWidget>(QStringLiteral("Frame1"))->isEnabled());
}

// Press runs the whole exchange within the click, so Verdict and Raw can be read right after it.
// GoogleTest registers tests by fixture name, so deriving from Settings shares its helpers without
// running its tests again.
class SelfDiagnostic : public Settings {
protected:
    QString Verdict() const { return rig.Label(QStringLiteral("TestResult"))->text(); }
    QString Raw() const { return rig.Find<QPlainTextEdit>(QStringLiteral("Text1"))->toPlainText(); }
    // A real click, which a disabled button ignores, so the board's firmware must have opened the
    // self test's gate.
    void Press() { rig.Find<QPushButton>(QStringLiteral("Selftest"))->click(); }
};

TEST_F(SelfDiagnostic, VerdictsAndTheirRawLine) {
    StartWithBoard();
    struct Case {
        std::uint8_t verdict;
        const char* caption;
        const char* raw;
    };
    // A verdict of 0 is a pass and another number names the failing button, even 200, far beyond
    // the 32 inputs on the panel. The raw line repeats the verdict as its second number.
    for (const Case& c : {Case{0, "Passed", "0 0"}, Case{32, "Failed on B32", "0 32"},
                          Case{200, "Failed on B200", "0 200"}, Case{7, "Failed on B7", "0 7"}}) {
        Board().selfTestVerdict = c.verdict;
        rig.platform.ClearCalls();
        Press();
        EXPECT_EQ(Verdict().toStdString(), c.caption);
        EXPECT_EQ(Raw().toStdString(), c.raw);
        Frame request(65, 0);
        request[1] = 0xE1;
        EXPECT_EQ(rig.SentFeatures(), std::vector<Frame>{request});
    }
    EXPECT_EQ(Board().SelfTests(), 4);
}

TEST_F(SelfDiagnostic, AFailedExchangeShowsNoVerdictAndClearsTheLastOne) {
    StartWithBoard();
    Board().selfTestVerdict = 0;
    for (const Op failing : {Op::HidD_GetFeature, Op::HidD_SetFeature}) {
        // A verdict is put on the screen first, so an empty label afterwards can come only from
        // the failed press. FailNext is used up by one call, so the first press of the next round
        // succeeds again.
        Board().selfTestVerdict = 9;
        Press();
        ASSERT_EQ(Verdict().toStdString(), "Failed on B9");
        rig.platform.FailNext(failing);
        Press();
        EXPECT_TRUE(Verdict().isEmpty()) << device::sim::OpName(failing);
        EXPECT_TRUE(Raw().isEmpty());
    }
}

// A board that stopped answering: the request fails, and no read follows it.
TEST_F(SelfDiagnostic, AFailedRequestIsNotFollowedByARead) {
    StartWithBoard();
    Board().selfTestVerdict = 4;
    // With no answers left, the first exchange fails, and that is the request. The counts below
    // start from the clearing in StartWithBoard.
    Board().answersLeft = 0;
    Press();
    EXPECT_EQ(rig.platform.CountOf(Op::HidD_SetFeature), 1u);
    EXPECT_EQ(rig.platform.CountOf(Op::HidD_GetFeature), 0u);
    EXPECT_TRUE(Verdict().isEmpty());
    // A value of -1 lifts the limit, and the same board answers again.
    Board().answersLeft = -1;
    Press();
    EXPECT_EQ(Verdict().toStdString(), "Failed on B4");
}

TEST_F(SelfDiagnostic, OnlyAnOpenBoardIsAsked) {
    StartWithBoard();
    Board().selfTestVerdict = 3;
    Press();
    rig.platform.Unplug(id);
    rig.Tick();  // the lost board is closed; the panel is reset
    ASSERT_FALSE(rig.window->Link().Connected);
    // Set after the tick has reset the panel, so the marker survives only if the handler leaves
    // the text box alone when no board is open.
    rig.Find<QPlainTextEdit>(QStringLiteral("Text1"))->setPlainText(QStringLiteral("kept"));
    rig.platform.ClearCalls();
    // Called directly, since a click on a disabled button would not reach the handler and its own
    // check would go untested.
    rig.window->Panel().Selftest_Click();
    EXPECT_TRUE(rig.SentFeatures().empty());
    EXPECT_EQ(Raw().toStdString(), "kept");

    // The board returns under the same id and still holds its verdict of 3.
    rig.platform.Replug(id);
    rig.Tick();
    ASSERT_TRUE(rig.window->Link().Connected);
    rig.window->Panel().Selftest_Click();
    EXPECT_EQ(Verdict().toStdString(), "Failed on B3");
}

TEST_F(SelfDiagnostic, FramesGrowToALongerFeatureReport) {
    auto board = device::sim::MakeBoard(u"L");
    // Longer than the 65 bytes used elsewhere. StartWith loads the settings at this size too,
    // before the self test is pressed.
    board.featureReportByteLength = 300;
    StartWith(board);
    Board().selfTestVerdict = 5;
    Press();
    EXPECT_EQ(Verdict().toStdString(), "Failed on B5");
    // An ASSERT rather than an EXPECT, because the next line indexes the first frame.
    ASSERT_EQ(rig.SentFeatures().size(), 1u);
    EXPECT_EQ(rig.SentFeatures()[0].size(), 300u);
}

}  // namespace
}  // namespace zaprix::test
