/*
 * Reads a whole backup file into memory, or gives the reason for refusing it. ReadBackupFile
 * checks the kind first, then the reported size, then reads up to a limit and checks the size
 * again. Windows looks at the path before opening it; elsewhere the file is opened first and the
 * checks are made on the descriptor.
 */
#include "cli/InputFile.h"

#include "cli/FileKind.h"

#include <fstream>
#include <system_error>

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zaprix::cli {

namespace fs = std::filesystem;

namespace {

std::string TooLarge(const fs::path& file, std::uintmax_t size) {
    return PathText(file) + " holds " + std::to_string(size) + " bytes; no backup is larger than " +
           std::to_string(MaxBackupBytes);
}

#ifndef _WIN32
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}
#endif

}  // namespace

// An empty `refusal` is the sign of success; an empty file gives empty text and no refusal.
InputText ReadBackupFile(const fs::path& file) {
    InputText input;
#ifdef _WIN32
    if (const std::string device = DeviceKind(file); !device.empty()) {
        input.refusal = PathText(file) + " is " + device + ", not a backup";
        return input;
    }
    std::error_code ec;
    // With `ec` passed, a failing look does not throw; it leaves a type that is not regular and is
    // refused below.
    const fs::file_status status = fs::status(file, ec);
    if (status.type() == fs::file_type::not_found) {
        input.refusal = PathText(file) + " does not exist";
        return input;
    }
    if (!fs::is_regular_file(status)) {
        input.refusal = PathText(file) + " is " + KindOf(status.type()) + ", not a backup";
        return input;
    }
    // If the size cannot be told, reading goes on, as the limit on the read still holds.
    const std::uintmax_t size = fs::file_size(file, ec);
    if (!ec && size > MaxBackupBytes) {
        input.refusal = TooLarge(file, size);
        return input;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        input.refusal = "cannot read " + PathText(file);
        return input;
    }
    // One byte over the limit, so 1048577 bytes read prove a file too large without reading the
    // rest.
    std::string text(MaxBackupBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    // A file shorter than the buffer sets eof and fail, which is normal here; only bad means a
    // read error.
    if (in.bad()) {
        input.refusal = "cannot read " + PathText(file);
        return input;
    }
#else
    // Without blocking: a FIFO opens at once, and is then seen for what it is.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        input.refusal = "cannot read " + PathText(file) + ": " + std::strerror(errno);
        return input;
    }
    // Asking the descriptor, not the path, makes sure the file checked is the one read. The zeroed
    // struct turns a failed fstat into "not a regular file".
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        input.refusal = PathText(file) + " is " + KindOf(status.st_mode) + ", not a backup";
        ::close(fd);
        return input;
    }
    if (static_cast<std::uintmax_t>(status.st_size) > MaxBackupBytes) {
        input.refusal = TooLarge(file, static_cast<std::uintmax_t>(status.st_size));
        ::close(fd);
        return input;
    }
    // A file that grows while it is read stops at the limit all the same.
    std::string text;
    char chunk[8192];
    // At exactly 1048576 bytes one more read tells the end from an excess; the text can reach
    // 1056768 bytes at most.
    while (text.size() <= MaxBackupBytes) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // A signal cut the read short before any data came: try again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            input.refusal = "cannot read " + PathText(file) + ": " + std::strerror(errno);
            ::close(fd);
            return input;
        }
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
#endif
    // Catches a file that grew after its size was checked; the size reported is what was read.
    if (text.size() > MaxBackupBytes) {
        input.refusal = TooLarge(file, text.size());
        return input;
    }
    input.text = std::move(text);
    return input;
}

}  // namespace zaprix::cli
