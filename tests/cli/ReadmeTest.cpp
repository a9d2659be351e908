// The README's examples of the command line are zaprix --simulated's own output: each
// runs here as the program runs it, on the demo's boards afresh, and prints the same.

#include "Machine.h"

#include "demo/DemoMachine.h"

#include <fstream>

#ifndef ZAPRIX_README
#error "ZAPRIX_README names the README the examples are read from"
#endif

namespace zaprix::test {
namespace {

struct Example {
    std::string command;             // after "$ "
    std::vector<std::string> lines;  // as printed; "..." stands for any lines
};

// The examples of the README's section on the command line: an indented "$ zaprix
// --simulated" line, then what it prints up to the next blank line.
std::vector<Example> ReadmeExamples() {
    std::ifstream in(ZAPRIX_README);
    std::vector<Example> examples;
    bool inSection = false;
    Example* open = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) inSection = line == "## The command line: zaprix";
        if (!inSection) continue;
        if (line.rfind("    $ zaprix --simulated ", 0) == 0) {
            examples.push_back({line.substr(6), {}});
            open = &examples.back();
        } else if (open != nullptr && line.rfind("    ", 0) == 0) {
            open->lines.push_back(line.substr(4));
        } else {
            open = nullptr;
        }
    }
    return examples;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool Matches(const std::vector<std::string>& expected, std::size_t e, const std::vector<std::string>& actual,
             std::size_t a) {
    if (e == expected.size()) return a == actual.size();
    if (expected[e] == "...") {
        for (std::size_t skip = a; skip <= actual.size(); ++skip) {
            if (Matches(expected, e + 1, actual, skip)) return true;
        }
        return false;
    }
    return a < actual.size() && actual[a] == expected[e] && Matches(expected, e + 1, actual, a + 1);
}

// As the program does it: the demo's machine made anew for each run.
Outcome RunSimulated(const std::string& command) {
    std::vector<std::string> args;
    std::istringstream words(command);
    for (std::string word; words >> word;) args.push_back(word);
    args.erase(args.begin());  // the program's name
    EXPECT_TRUE(cli::AsksForSimulation(args));
    demo::DemoMachine machine;
    cli::Environment environment(machine.platform);
    environment.audit = &machine.audit;
    int pauses = 0;
    environment.pause = [&](std::chrono::milliseconds) { ++pauses; };
    environment.interrupted = [&] { return pauses > 0; };  // Ctrl-C after watch's first read
    return RunCommandLine(args, environment);
}

TEST(Readme, ExamplesOfTheCommandLineAreWhatItPrints) {
#ifdef _WIN32
    // The Windows build runs on a copy of the programs without the source tree.
    if (!std::ifstream(ZAPRIX_README)) GTEST_SKIP() << ZAPRIX_README << " is not reachable here";
#endif
    const auto examples = ReadmeExamples();
    ASSERT_FALSE(examples.empty()) << "no '$ zaprix --simulated' example found in " << ZAPRIX_README;
    Scratch scratch;
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(scratch / "");
    for (const Example& example : examples) {
        const Outcome outcome = RunSimulated(example.command);
        EXPECT_TRUE(Matches(example.lines, 0, Lines(outcome.out + outcome.err), 0))
            << "$ " << example.command << "\nprints:\n"
            << outcome.out << outcome.err;
    }
    std::filesystem::current_path(before);
}

}  // namespace
}  // namespace zaprix::test
