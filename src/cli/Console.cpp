#include "cli/Console.h"

#include "cli/WindowsHeaders.h"

#include <algorithm>
#include <iostream>
#include <streambuf>

#ifdef _WIN32
#include <shellapi.h>
#endif

namespace zaprix::cli {

std::size_t WholeCharacters(const std::string& text) {
    // A character is at most four bytes: look back that far for the byte it began with.
    const std::size_t size = text.size();
    for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: its lead is further back
        const std::size_t length = byte >= 0xF8 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

#ifdef _WIN32

namespace {

std::string Utf8(const wchar_t* text) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(length - 1));
    return out;
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (words == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> args;
    for (int k = 1; k < count; ++k) args.push_back(Utf8(words[k]));
    ::LocalFree(words);
    return args;
}

// Collects the stream's bytes and hands the console each run of whole characters as
// UTF-16 at the end of each line and when the stream is flushed: line by line, as a
// terminal takes a program's output, so what goes to std::cout and to std::cerr
// shows in the order it was written.
class ConsoleText::Stream : public std::streambuf {
public:
    explicit Stream(HANDLE console) : console_(console) {}

protected:
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        pending_.push_back(traits_type::to_char_type(c));
        if (c == '\n' || pending_.size() >= Batch) Write();
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        const auto count = static_cast<std::size_t>(n);
        pending_.append(s, count);
        if (std::char_traits<char>::find(s, count, '\n') != nullptr || pending_.size() >= Batch) Write();
        return n;
    }
    int sync() override { return Write() ? 0 : -1; }

private:
    static constexpr std::size_t Batch = 4096;

    bool Write() {
        const std::size_t whole = WholeCharacters(pending_);
        if (whole == 0) return true;
        const int wide = ::MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(whole), nullptr, 0);
        std::wstring text(static_cast<std::size_t>(wide), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(whole), text.data(), wide);
        pending_.erase(0, whole);
        for (std::size_t at = 0; at < text.size();) {
            DWORD written = 0;
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - at, 8192));
            if (!::WriteConsoleW(console_, text.data() + at, chunk, &written, nullptr) || written == 0) return false;
            at += written;
        }
        return true;
    }

    HANDLE console_;
    std::string pending_;
};

ConsoleText::ConsoleText() {
    if (HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE); IsConsole(out)) {
        std::cout.flush();
        out_ = std::make_unique<Stream>(out);
        outBefore_ = std::cout.rdbuf(out_.get());
    }
    if (HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE); IsConsole(err)) {
        err_ = std::make_unique<Stream>(err);
        errBefore_ = std::cerr.rdbuf(err_.get());
    }
}

ConsoleText::~ConsoleText() {
    // The streams get their own buffers back before these go: the runtime flushes
    // std::cout once more at exit.
    if (out_) {
        std::cout.flush();
        std::cout.rdbuf(outBefore_);
    }
    if (err_) {
        std::cerr.flush();
        std::cerr.rdbuf(errBefore_);
    }
}

#else

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

class ConsoleText::Stream {};
ConsoleText::ConsoleText() = default;
ConsoleText::~ConsoleText() = default;

#endif

}  // namespace zaprix::cli
