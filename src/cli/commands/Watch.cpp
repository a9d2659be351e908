/*
 * Shows which of 128 buttons are pressed until the user interrupts or the output goes away. The
 * loop holds at most one open board: without one it looks for a board and waits, with one it reads
 * input and shows it when it has changed. On a terminal it redraws a grid; otherwise button lines
 * go to the output and status lines to the error stream. The last buttons shown are kept across a
 * lost board, so a status redraw still has a grid to draw.
 */
#include "cli/commands/Commands.h"

#include "app/InputRead.h"
#include "cli/Text.h"
#include "device/Enumeration.h"
#include "protocol/InputReport.h"

#include <array>
#include <cstdio>
#include <memory>
#include <span>
#include <sstream>
#include <thread>

namespace zaprix::cli::commands {

namespace {

constexpr int Rows = 8, Columns = 16;
constexpr std::chrono::milliseconds ReadPause{50}, WaitPause{250};

// The alternate screen keeps what the terminal showed before; the cursor is hidden
// while the grid is drawn over and over.
constexpr const char* EnterScreen = "\x1b[?1049h\x1b[?25l";
constexpr const char* LeaveScreen = "\x1b[?25h\x1b[?1049l";
constexpr const char* Home = "\x1b[H\x1b[J";
constexpr const char *Pressed = "\x1b[7m", *Released = "\x1b[0m";

// Buttons count from 1, eight to a byte, lowest bit first. Button 10 is bit 9: byte 1, mask 2.
// Callers must stay within 1 to 128, which the 16 bytes just hold.
bool IsPressed(const std::array<std::uint8_t, 16>& bytes, int button) {
    const int bit = button - 1;
    return (bytes[static_cast<std::size_t>(bit / 8)] & (1U << (bit % 8))) != 0;
}

void DrawGrid(std::ostream& out, const std::string& status, const std::array<std::uint8_t, 16>& bytes) {
    out << Home << "zaprix watch: " << Printable(status) << "   (Ctrl-C ends)\n\n";
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            const int button = row * Columns + column + 1;
            char cell[8];
            std::snprintf(cell, sizeof cell, "%3d", button);
            out << ' ';
            if (IsPressed(bytes, button)) {
                out << Pressed << cell << Released;
            } else {
                out << cell;
            }
        }
        out << '\n';
    }
    out.flush();
}

void PrintLine(std::ostream& out, const std::array<std::uint8_t, 16>& bytes) {
    std::string pressed;
    for (int button = 1; button <= Rows * Columns; ++button) {
        if (IsPressed(bytes, button)) pressed += " " + std::to_string(button);
    }
    // Each number brings its own leading space, so buttons 1 and 17 give "pressed: 1 17".
    out << "pressed:" << (pressed.empty() ? " none" : pressed) << '\n';
    out.flush();
}

}  // namespace

int Watch(Invocation& call) {
    device::HidPlatform& platform = call.platform;
    Environment& environment = call.environment;
    const auto wanted = call.options.Wanted();
    std::ostream& out = call.out;
    std::ostream& err = call.err;
    const bool drawing = environment.outputIsTerminal;
    // An environment may bring its own pause; when it has none, the thread really sleeps.
    auto pause = [&](std::chrono::milliseconds length) {
        if (environment.pause) {
            environment.pause(length);
        } else {
            std::this_thread::sleep_for(length);
        }
    };

    if (drawing) out << EnterScreen;
    std::unique_ptr<OpenBoard> board;
    std::array<std::uint8_t, 16> shown{};
    // `shown` starts as all zeros, so comparing alone would drop a first report with no button
    // pressed. This flag makes the first report after each connection show in any case.
    bool anyShown = false;
    std::string waitingSaid;
    // One buffer for the whole watch: a read that did not complete may still write
    // into it until the read handle is closed.
    std::array<std::uint8_t, protocol::InputReadLength + 1> buffer{};

    auto say = [&](const std::string& status) {
        // The wait loop comes by every 250 ms with the same words; without this check each pass
        // would print another line or redraw the grid.
        if (status == waitingSaid) return;
        waitingSaid = status;
        if (drawing) {
            DrawGrid(out, status, shown);
        } else {
            err << "zaprix: " << Printable(status) << '\n';
        }
    };

    // A write that failed (the pipe closed) ends the watch as the pipe's end does.
    auto outputGone = [&] { return environment.outputGone() || !out; };
    int result = ExitDone;
    while (!environment.interrupted() && !outputGone()) {
        if (!board || !board->Connected()) {
            board.reset();
            int refused = ExitDone;
            std::ostringstream reason;  // a board not there yet is waited for, not told each time
            Invocation quiet{platform, environment, call.options, out, reason};
            const auto choice = ChooseBoard(quiet, device::SurveyInterfaces(platform), refused);
            // A bad-input refusal ends the watch with the reason gathered. Any other refusal is
            // dropped along with its text, and the wait goes on.
            if (refused == ExitBadInput) {
                err << reason.str();
                result = ExitBadInput;
                break;
            }
            if (choice) board = std::make_unique<OpenBoard>(platform, *choice);
            if (!board || !board->Connected()) {
                board.reset();
                say(wanted ? "waiting for board " + *wanted : std::string("waiting for a board"));
                pause(WaitPause);
                continue;
            }
            // Cleared for each newly opened board, so its first report is shown even when it
            // equals the last one of the board before.
            anyShown = false;
            say("board " + board->Serial());
        }
        const app::InputRead read = app::ReadInput(platform, board->Link(), buffer);
        if (read.boardLost) {
            // Closed but not reset, because the message still needs the object's serial. The top
            // of the loop lets it go once it no longer counts as connected.
            board->Close();
            say("board " + board->Serial() + " is gone; waiting for it");
            continue;
        }
        const auto buttons = read.buttons;
        // No button bytes means no news, not that all buttons were released, so the picture stays.
        // The copy relies on there being at most 16 bytes.
        if (!buttons.empty()) {
            std::array<std::uint8_t, 16> now{};
            std::copy(buttons.begin(), buttons.end(), now.begin());
            if (!anyShown || now != shown) {
                shown = now;
                anyShown = true;
                if (drawing) {
                    DrawGrid(out, "board " + board->Serial(), shown);
                } else {
                    PrintLine(out, shown);
                }
            }
        }
        pause(ReadPause);
    }
    // The loop is left by its condition or by break, never by return, so that the terminal gets
    // its earlier screen and its cursor back here.
    if (drawing) {
        out << LeaveScreen;
        out.flush();
    }
    return result;
}

}  // namespace zaprix::cli::commands
