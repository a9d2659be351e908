/*
 * Turns UTF-8 text into file system paths and back, and names what stands at a path, from its file
 * type or, on Windows, from an open handle.
 */
#include "cli/FileKind.h"

#include "cli/WindowsHeaders.h"

namespace zaprix::cli {

std::filesystem::path PathOf(const std::string& utf8) {
#ifdef _WIN32
    // Text in char8_t is taken as UTF-8 whatever the code page; a plain char string would not be.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return std::filesystem::path(utf8);
#endif
}

std::string PathText(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

std::string KindOf(std::filesystem::file_type type) {
    using std::filesystem::file_type;
    // Regular and missing files also end in the default, so callers sort those out first.
    switch (type) {
    case file_type::directory: return "a folder";
    case file_type::character: return "a character device";
    case file_type::block: return "a block device";
    case file_type::fifo: return "a named pipe (FIFO)";
    case file_type::socket: return "a socket";
    default: return "not a regular file";
    }
}

std::string DeviceKind(const std::filesystem::path& file) {
#ifdef _WIN32
    // Access 0 asks only for the handle's type, not to read or write, and the backup flag lets
    // folders open too.
    HANDLE handle = ::CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};  // nothing opens there: the caller's own look says why
    const DWORD type = ::GetFileType(handle);
    ::CloseHandle(handle);
    if (type == FILE_TYPE_CHAR) return "a character device";
    if (type == FILE_TYPE_PIPE) return "a named pipe";
    // A disk file, a folder or an unknown type gives no word.
    return {};
#else
    (void)file;
    return {};
#endif
}

}  // namespace zaprix::cli
