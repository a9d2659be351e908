// zaprix.exe as a Windows user's shell starts it, on the demo's boards: words beyond
// the ANSI code page on its command line, in a file's name, and in what it prints,
// both to a pipe (UTF-8 bytes, as on Linux) and to a console (the characters
// themselves, whatever the console's code page).

#include <gtest/gtest.h>

#include "cli/WindowsHeaders.h"

#include <shellapi.h>

#include <string>
#include <thread>

namespace zaprix::test {
namespace {

// A serial no demo board has, and that no single-byte code page holds whole.
constexpr wchar_t Serial[] = L"ZX-\u20ac-\u0100";
constexpr char SerialUtf8[] = "ZX-\xe2\x82\xac-\xc4\x80";

std::string Utf8(const std::wstring& text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& utf8) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// The built program: a path of the build's own system, which under Wine is a Unix
// one, reached through Wine's drive for the root.
std::wstring Program() {
    std::wstring path = Wide(ZAPRIX_CLI_PROGRAM);
    for (auto& c : path) {
        if (c == L'/') c = L'\\';
    }
    return path.rfind(L"\\", 0) == 0 ? L"Z:" + path : path;
}

struct Ran {
    DWORD exit = 0xffffffff;
    std::string out;
    std::string err;
};

std::string Drain(HANDLE pipe) {
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (::ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
    return text;
}

// Runs the program with `words` after its name; its output goes to pipes unless
// `errorTo` is given, which then takes its error stream.
Ran Zaprix(const std::wstring& words, HANDLE errorTo = nullptr) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    EXPECT_TRUE(::CreatePipe(&outRead, &outWrite, &inherit, 0));
    EXPECT_TRUE(::CreatePipe(&errRead, &errWrite, &inherit, 0));
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = outWrite;
    start.hStdError = errorTo != nullptr ? errorTo : errWrite;
    std::wstring line = L"\"" + Program() + L"\" " + words;
    PROCESS_INFORMATION process{};
    Ran ran;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process)) {
        ADD_FAILURE() << "cannot start " << ZAPRIX_CLI_PROGRAM << ": error " << ::GetLastError();
    } else {
        ::CloseHandle(outWrite);
        ::CloseHandle(errWrite);
        outWrite = errWrite = nullptr;
        std::thread errors([&] { ran.err = Drain(errRead); });
        ran.out = Drain(outRead);
        errors.join();
        ::WaitForSingleObject(process.hProcess, INFINITE);
        ::GetExitCodeProcess(process.hProcess, &ran.exit);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    for (HANDLE h : {outRead, outWrite, errRead, errWrite}) {
        if (h != nullptr) ::CloseHandle(h);
    }
    return ran;
}

TEST(CliText, ASerialBeyondTheCodePageIsTakenAndPrintedWhole) {
    const Ran ran = Zaprix(std::wstring(L"--simulated show --serial ") + Serial);
    EXPECT_EQ(ran.exit, 3u) << ran.err;
    EXPECT_NE(ran.err.find(std::string("no board with the serial ") + SerialUtf8 + " is connected"), std::string::npos)
        << ran.err;
}

TEST(CliText, AFileNameBeyondTheCodePageIsWrittenAndReadBack) {
    wchar_t folder[MAX_PATH + 1] = {};
    ASSERT_NE(::GetTempPathW(MAX_PATH, folder), 0u);
    const std::wstring file = std::wstring(folder) + L"zaprix-Z\u00e4pfchen-\u20ac-\u0100.json";
    ::DeleteFileW(file.c_str());

    const Ran backup = Zaprix(L"--simulated backup \"" + file + L"\"");
    EXPECT_EQ(backup.exit, 0u) << backup.err;
    EXPECT_NE(::GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES) << "no file under the name given";
    EXPECT_NE(Wide(backup.out).find(file), std::wstring::npos) << backup.out;

    const Ran restore = Zaprix(L"--simulated restore \"" + file + L"\"");
    EXPECT_EQ(restore.exit, 0u) << restore.err;
    EXPECT_NE(restore.out.find("the board holds the backup's settings"), std::string::npos) << restore.out;

    // A name it cannot read is told back whole.
    ::DeleteFileW(file.c_str());
    const Ran missing = Zaprix(L"--simulated restore \"" + file + L"\"");
    EXPECT_EQ(missing.exit, 2u);
    EXPECT_NE(Wide(missing.err).find(file + L" does not exist"), std::wstring::npos) << missing.err;
}

// The console's part, in a process of its own started with a new console: its
// screen is read back after the program wrote to it, and what it shows goes to the
// report file in UTF-8.
int ShowInAConsole(const std::wstring& report) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE screen = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                &inherit, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen == INVALID_HANDLE_VALUE) return 10;
    // A code page that holds neither character: what the console shows cannot come
    // from bytes the console decoded itself.
    ::SetConsoleOutputCP(437);
    const Ran ran = Zaprix(std::wstring(L"--simulated show --serial ") + Serial, screen);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(screen, &info)) return 11;
    std::wstring shown(static_cast<std::size_t>(info.dwSize.X) * 4, L' ');
    DWORD read = 0;
    if (!::ReadConsoleOutputCharacterW(screen, shown.data(), static_cast<DWORD>(shown.size()), {0, 0}, &read)) {
        return 12;
    }
    shown.resize(read);
    const std::string text = std::to_string(ran.exit) + "\n" + Utf8(shown);
    HANDLE file = ::CreateFileW(report.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 13;
    DWORD written = 0;
    const bool ok = ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
    ::CloseHandle(file);
    return ok ? 0 : 14;
}

TEST(CliText, AConsoleShowsTheCharactersThemselves) {
    wchar_t self[MAX_PATH + 1] = {};
    ASSERT_NE(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    wchar_t folder[MAX_PATH + 1] = {};
    ASSERT_NE(::GetTempPathW(MAX_PATH, folder), 0u);
    const std::wstring report = std::wstring(folder) + L"zaprix-console-" + std::to_wstring(::GetCurrentProcessId());
    ::DeleteFileW(report.c_str());

    // Under Wine a new console is drawn by its console host on the X display, which
    // scripts/test-windows.sh gives every test.
    std::wstring line = L"\"" + std::wstring(self) + L"\" --show-in-a-console \"" + report + L"\"";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                                 &start, &process))
        << "error " << ::GetLastError();
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit = 0;
    ::GetExitCodeProcess(process.hProcess, &exit);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    ASSERT_EQ(exit, 0u) << "the console's part failed at step " << exit;

    std::string shown;
    HANDLE file = ::CreateFileW(report.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    shown = Drain(file);
    ::CloseHandle(file);
    ::DeleteFileW(report.c_str());
    EXPECT_EQ(shown.substr(0, 2), "3\n");
    EXPECT_NE(shown.find(std::string("no board with the serial ") + SerialUtf8 + " is connected"), std::string::npos)
        << "the console shows: " << shown;
}

}  // namespace
}  // namespace zaprix::test

int main(int argc, char** argv) {
    int count = 0;
    LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (words != nullptr && count == 3 && std::wstring(words[1]) == L"--show-in-a-console") {
        return zaprix::test::ShowInAConsole(words[2]);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
