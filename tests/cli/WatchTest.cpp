// watch: the buttons as lines or as a grid, a board that goes and comes back, and
// the terminal left as it was.

#include "Machine.h"

namespace zaprix::test {
namespace {

// Pauses are the clock here. Button 128 goes down at pause 2, the board leaves at 4 and returns at
// 7, button 3 is let go at 9, and 12 interrupts the command. The second "pressed: 3 128" is the
// reopened board's state, printed again although the buttons are the same as before the loss.
TEST(Watch, PlainLinesFollowTheButtonsAndTheBoardIsReopened) {
    Machine machine;
    const auto id = machine.Plug(u"S1");
    machine.Board(id).SetPressed(3, true);
    machine.onPause = [&](int pause) {
        if (pause == 2) machine.Board(id).SetPressed(128, true);
        if (pause == 4) machine.platform.Unplug(id);
        if (pause == 7) machine.platform.Replug(id);
        if (pause == 9) machine.Board(id).SetPressed(3, false);
        if (pause == 12) machine.interrupted = true;
    };
    const Outcome outcome = machine.Run({"watch"});
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.out, "pressed: 3\npressed: 3 128\npressed: 3 128\npressed: 128\n");
    EXPECT_NE(outcome.err.find("board S1 is gone; waiting for it"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("waiting for a board"), std::string::npos) << outcome.err;
    EXPECT_EQ(machine.platform.OpenDeviceHandleCount(), 0u);
    EXPECT_EQ(machine.platform.Misuses(), 0u);
}

// The serial is given and the output counts as a terminal, so the grid replaces the plain lines.
// The output must begin by entering the alternate screen and hiding the cursor, and end by undoing
// both in reverse order.
TEST(Watch, OnATerminalTheGridIsDrawnAndTheScreenGivenBack) {
    Machine machine;
    machine.environment.outputIsTerminal = true;
    const auto id = machine.Plug(u"S1");
    machine.Board(id).SetPressed(17, true);
    machine.onPause = [&](int pause) { machine.interrupted = pause == 2; };
    const Outcome outcome = machine.Run({"watch", "--serial", "S1"});
    EXPECT_EQ(outcome.code, 0);
    const std::string enter = "\x1b[?1049h\x1b[?25l", leave = "\x1b[?25h\x1b[?1049l";
    ASSERT_GE(outcome.out.size(), enter.size() + leave.size());
    EXPECT_EQ(outcome.out.substr(0, enter.size()), enter);
    EXPECT_EQ(outcome.out.substr(outcome.out.size() - leave.size()), leave);
    // Row 2 begins with button 17, pressed; 16 and 18 are not.
    EXPECT_NE(outcome.out.find(" 16\n \x1b[7m 17\x1b[0m  18"), std::string::npos);
}

// No report comes before pause 3, so the output has no "pressed: none" line. Silence must not be
// taken for a lost board, nor be logged as failed reads under -v.
TEST(Watch, AQuietBoardIsKeptAndItsChangesShown) {
    Machine machine;
    const auto id = machine.Plug(u"S1");
    machine.Board(id).reportsPerRead = 0;  // reports only changes
    machine.onPause = [&](int pause) {
        if (pause == 3) {
            // One byte for the report ID and 16 bytes of buttons, 8 to a byte, make 128 buttons.
            // Bit 4 of the first button byte is button 5.
            std::vector<std::uint8_t> report(17, 0);
            report[1] = 0x10;  // button 5
            machine.Board(id).QueueRead(report);
        }
        if (pause == 6) machine.interrupted = true;
    };
    machine.platform.ClearCalls();
    const Outcome outcome = machine.Run({"watch", "-v"});
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.out, "pressed: 5\n");
    EXPECT_EQ(outcome.err.find("gone"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("ReadFile"), std::string::npos) << outcome.err;
}

// The board is plugged in at pause 3, after the command has started looking for it, and its first
// state is printed even though nothing is pressed.
TEST(Watch, WaitsForABoardThatIsNotThereYet) {
    Machine machine;
    machine.onPause = [&](int pause) {
        if (pause == 3) machine.Plug(u"S7");
        if (pause == 5) machine.interrupted = true;
    };
    const Outcome outcome = machine.Run({"watch", "--serial", "S7"});
    EXPECT_EQ(outcome.code, 0);
    EXPECT_NE(outcome.err.find("waiting for board S7"), std::string::npos);
    EXPECT_EQ(outcome.out, "pressed: none\n");
}

TEST(Watch, EndsWhenItsOutputGoesAway) {
    Machine machine;
    const auto id = machine.Plug(u"S1");
    // The buttons never change: nothing more would be written to notice it by.
    machine.onPause = [&](int pause) {
        if (pause == 3) machine.outputGone = true;
        // Only a stop for a watch that misses the closed output; the pause count of 3 below shows
        // that it ended at once.
        if (pause == 1000) machine.interrupted = true;
    };
    const Outcome outcome = machine.Run({"watch"});
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.out, "pressed: none\n");
    EXPECT_EQ(machine.pauses, 3);
    EXPECT_EQ(machine.platform.OpenDeviceHandleCount(), 0u);
    (void)id;
}

}  // namespace
}  // namespace zaprix::test
