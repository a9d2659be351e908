// Text a board sends (its serial, manufacturer and product strings) reaches the
// terminal escaped, whatever it holds, and stays whole in JSON.

#include "Machine.h"

#include "cli/Console.h"
#include "cli/Text.h"

#include <nlohmann/json.hpp>

namespace zaprix::test {
namespace {

TEST(Printable, EscapesWhatATerminalWouldObeyAndNothingElse) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ZX-20417", "ZX-20417"},
        {"a\x1b[2Jb", "a\\x1b[2Jb"},
        {"line\nforged\r", "line\\nforged\\r"},
        {"tab\tstays", "tab\tstays"},
        {"del\x7f", "del\\x7f"},
        {"ZX-\xe2\x82\xac-1", "ZX-\xe2\x82\xac-1"},  // the euro sign is text
        {"csi\xc2\x9b" "31m", "csi\\u009b31m"},     // the 8-bit control sequence introducer
        {"bad\xff\xc3", "bad\\xff\\xc3"},           // not UTF-8, and a sequence cut short
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},        // a surrogate
    };
    for (const auto& [raw, shown] : cases) EXPECT_EQ(cli::Printable(raw), shown) << shown;
}

// A Windows console is handed whole characters only: a flush between the bytes of one
// would show two replacement characters instead of it.
TEST(WholeCharacters, KeepsACutCharacterForTheNextFlush) {
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"", 0},
        {"ZX-1\n", 5},
        {"ZX-\xe2\x82\xac", 6},  // the euro sign, whole
        {"ZX-\xe2\x82", 3},       // ... cut after two of its three bytes
        {"ZX-\xe2", 3},
        {"\xf0\x9f\x8e", 0},     // four bytes begun, three here
        {"\xf0\x9f\x8e\xae", 4},
        {"a\xc4", 1},              // two bytes begun, one here
        {"a\x80", 2},              // a stray continuation byte begins nothing: it goes
        {"a\xff", 2},
    };
    for (const auto& [text, whole] : cases) EXPECT_EQ(cli::WholeCharacters(text), whole) << cli::Printable(text);
}

// A serial that would clear the screen, recolour the text and forge a line of list.
const std::u16string Hostile = u"E1\x1b[2J\x1b[31m\nS9  5e3a:1140  1.10   /dev/hidraw9";
const std::string RawSerial = "E1\x1b[2J\x1b[31m\nS9  5e3a:1140  1.10   /dev/hidraw9";
const std::string HostileShown = "E1\\x1b[2J\\x1b[31m\\nS9  5e3a:1140  1.10   /dev/hidraw9";

class HostileBoard : public ::testing::Test {
protected:
    void SetUp() override {
        auto board = device::sim::MakeBoard(Hostile);
        board.product = u"Pad\x1b]0;owned\x07";
        id = machine.platform.Plug(board);
    }
    Machine machine;
    device::sim::DeviceId id = 0;
    Scratch scratch;
};

void ExpectNoControls(const Outcome& outcome, const std::string& command) {
    for (const std::string& text : {outcome.out, outcome.err}) {
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << command << ": " << text;
        EXPECT_EQ(text.find('\x07'), std::string::npos) << command << ": " << text;
    }
}

TEST_F(HostileBoard, TextOutputShowsItEscaped) {
    const auto file = (scratch / "board.json").string();
    struct Case {
        std::vector<std::string> args;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {{"list"}, HostileShown + "  5e3a:1140"},
        {{"show"}, "Serial:       " + HostileShown + "\n"},
        {{"show"}, "Product:      Pad\\x1b]0;owned\\x07\n"},
        {{"doctor"}, "ok: board " + HostileShown + " (5e3a:1140"},
        {{"backup", file}, "of board " + HostileShown + " to"},
        {{"watch"}, "pressed: none"},
    };
    machine.onPause = [&](int) { machine.interrupted = true; };
    for (const auto& c : cases) {
        const Outcome outcome = machine.Run(c.args);
        EXPECT_EQ(outcome.code, 0) << c.args[0] << outcome.Both();
        EXPECT_NE(outcome.Both().find(c.shown), std::string::npos) << c.args[0] << ": " << outcome.Both();
        ExpectNoControls(outcome, c.args[0]);
        // One line a board in list: the newline in the serial forged none.
        if (c.args[0] == "list") {
            EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 1);
        }
        machine.interrupted = false;
    }
    // The error that names the backup's board, from a board of another serial.
    machine.platform.Unplug(id);
    machine.Plug(u"S2");
    const Outcome refused = machine.Run({"restore", file});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("is a backup of board " + HostileShown + " (firmware"), std::string::npos)
        << refused.err;
    ExpectNoControls(refused, "restore");
}

TEST_F(HostileBoard, JsonOutputStaysValidAndWhole) {
    for (const std::string command : {"list", "show", "doctor"}) {
        const Outcome outcome = machine.Run({command, "--json"});
        EXPECT_EQ(outcome.code, 0) << command;
        ExpectNoControls(outcome, command);
        const auto document = nlohmann::json::parse(outcome.out);
        if (command == "list") {
            EXPECT_EQ(document.at(0).at("serial"), RawSerial);
        }
        if (command == "show") {
            EXPECT_EQ(document.at("product"), "Pad\x1b]0;owned\x07");
        }
    }
    // --serial finds it by the board's own text.
    const Outcome picked = machine.Run({"show", "--json", "--serial", RawSerial});
    EXPECT_EQ(picked.code, 0) << picked.err;
}

}  // namespace
}  // namespace zaprix::test
