#pragma once
// The command line's text in and out as UTF-8 on every system. Linux hands a program
// its words and takes its output as bytes, UTF-8 in any usual locale. Windows hands
// a narrow main() its words in the ANSI code page, which holds only a few hundred
// characters (a serial such as "ZX-Ā-2" cannot be typed at all), and a console shows
// bytes in its own code page; both are UTF-16 underneath.

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace zaprix::cli {

// The words after the program's name, in UTF-8: on Windows read again from the
// system's UTF-16 command line, elsewhere argv as it stands.
[[nodiscard]] std::vector<std::string> Arguments(int argc, char** argv);

// While it lives, what the program writes to std::cout and std::cerr reaches a
// Windows console as the characters it spells, whatever the console's code page;
// output to a file or a pipe stays UTF-8 bytes, as on Linux. Elsewhere it does
// nothing.
class ConsoleText {
public:
    ConsoleText();
    ~ConsoleText();
    ConsoleText(const ConsoleText&) = delete;
    ConsoleText& operator=(const ConsoleText&) = delete;

    class Stream;

private:
    std::unique_ptr<Stream> out_;
    std::unique_ptr<Stream> err_;
    std::streambuf* outBefore_ = nullptr;
    std::streambuf* errBefore_ = nullptr;
};

// How many bytes at the front of `text` end on a whole UTF-8 character: a character
// whose bytes are cut at the end waits for the rest. A byte that begins nothing
// counts as whole (the console then shows a replacement character for it).
[[nodiscard]] std::size_t WholeCharacters(const std::string& text);

}  // namespace zaprix::cli
