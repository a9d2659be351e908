#include "cli/AtomicFile.h"

#include <fstream>
#include <system_error>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zaprix::cli {

namespace fs = std::filesystem;

namespace {

fs::path TemporaryBeside(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (unsigned n = 0;; ++n) {
        fs::path candidate = folder / ("." + target.filename().string() + ".tmp" + std::to_string(n));
        std::error_code ec;
        if (!fs::exists(candidate, ec) && !ec) return candidate;
        if (n > 1000) return candidate;  // the open below then reports why
    }
}

// The data reaches the disk before the rename makes it the target's.
bool FlushToDisk(const fs::path& file) {
#ifdef _WIN32
    // FlushFileBuffers needs a handle that may write; the stream's own is closed by now.
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool flushed = ::FlushFileBuffers(handle) != 0;
    ::CloseHandle(handle);
    return flushed;
#else
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#endif
}

}  // namespace

std::string WriteAtomically(const fs::path& target, const std::string& text, bool replace,
                            const std::function<void(const fs::path&)>& beforeRename) {
    std::error_code ec;
    if (!replace && fs::exists(target, ec)) return target.string() + " exists; --force replaces it";
    if (fs::is_directory(target, ec)) return target.string() + " is a folder";
    const fs::path temporary = TemporaryBeside(target);
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) return "cannot create " + temporary.string();
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.close();
        if (!file) {
            fs::remove(temporary, ec);
            return "cannot write " + temporary.string();
        }
    }
    if (!FlushToDisk(temporary)) {
        fs::remove(temporary, ec);
        return "cannot flush " + temporary.string() + " to the disk";
    }
    if (beforeRename) beforeRename(temporary);
    fs::rename(temporary, target, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return "cannot rename " + temporary.string() + " to " + target.string();
    }
    return {};
}

}  // namespace zaprix::cli
