/*
 * Replaces a file by way of a temporary one beside it. WriteAtomically first has ResolveTarget
 * follow links and decide whether writing is allowed, then CreateTemporary opens a new file, Fill
 * writes, flushes and closes it, and Rename puts it in place. The steps must keep this order,
 * since the rename may happen only once the contents are on the disk. Failures travel as text,
 * with an empty string meaning success.
 */
#include "cli/AtomicFile.h"

#include "cli/FileKind.h"
#include "cli/WindowsHeaders.h"

#include <random>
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

// Links are followed at most this far, as the system itself gives up on a loop.
constexpr int LinkHops = 40;

// Twelve digits in base 36, about 4.7e18 names; 0 to 9 become digits, 10 becomes 'a' and 35
// becomes 'z'.
std::string RandomPart() {
    std::random_device random;
    std::uniform_int_distribution<unsigned> digit(0, 35);
    std::string part;
    for (int n = 0; n < 12; ++n) {
        const unsigned d = digit(random);
        part += static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    }
    return part;
}

// The temporary file, open for writing; created exclusively, so a name planted by
// another program (a link, a file) is never written through: another name is drawn.
struct Temporary {
    fs::path path;
#ifdef _WIN32
    HANDLE handle = INVALID_HANDLE_VALUE;
#else
    // Open from CreateTemporary until Fill, which closes it on success and on failure alike.
    int fd = -1;
#endif
    // Empty when the file was created; otherwise there is nothing to close or remove.
    std::string error;
};

// Draws up to 16 names, trying again only when the name is taken. Other failures, such as a
// missing folder, would repeat, so they end the loop.
Temporary CreateTemporary(const fs::path& file) {
    // A bare "backup.json" has an empty parent path, so the current folder is named explicitly.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    Temporary temporary;
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Gives ".backup.json.<random>.tmp". The parts are joined with +=, since / would insert a
        // separator between them.
        fs::path name(".");
        name += file.filename();
        name += PathOf("." + RandomPart() + ".tmp");
        temporary.path = folder / name;
#ifdef _WIN32
        // CREATE_NEW fails on an existing name, and the share mode of 0 keeps others from opening
        // the file while it is being written.
        temporary.handle = ::CreateFileW(temporary.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        if (temporary.handle != INVALID_HANDLE_VALUE) return temporary;
        if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) break;
#else
        // O_EXCL refuses a name that exists, even as a link. Mode 0600 keeps the text private to
        // the user until Fill sets the final mode.
        temporary.fd = ::open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (temporary.fd >= 0) return temporary;
        if (errno != EEXIST) {
            temporary.error = std::strerror(errno);
            break;
        }
#endif
    }
    // The system's reason is added when there is one; after 16 taken names there is none.
    temporary.error = "cannot create a temporary file in " + PathText(folder) +
                      (temporary.error.empty() ? "" : ": " + temporary.error);
    return temporary;
}

// Writes, gives the file the mode and owner of the file it replaces (or the mode a
// new file gets), and flushes it to the disk before the rename makes it the target's.
std::string Fill(Temporary& temporary, const std::string& text, const FileTarget& target) {
#ifdef _WIN32
    (void)target;
    DWORD written = 0;
    // A short count is a failure too, so a partly written file does not reach the rename.
    const bool wrote = ::WriteFile(temporary.handle, text.data(), static_cast<DWORD>(text.size()), &written,
                                   nullptr) != 0 &&
                       written == text.size();
    const bool flushed = wrote && ::FlushFileBuffers(temporary.handle) != 0;
    ::CloseHandle(temporary.handle);
    temporary.handle = INVALID_HANDLE_VALUE;
    if (!wrote) return "cannot write " + PathText(temporary.path);
    if (!flushed) return "cannot flush " + PathText(temporary.path) + " to the disk";
    return {};
#else
    std::string error;
    // write may take less than it was offered: if 4096 of 5000 bytes go first, the next call
    // starts at 4096 with 904 left. An empty text skips the loop and leaves an empty file.
    for (std::size_t done = 0; done < text.size() && error.empty();) {
        const ssize_t n = ::write(temporary.fd, text.data() + done, text.size() - done);
        // A signal arrived before a byte was written, so the same call is repeated.
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 counts as a failure as well, because repeating it might never advance.
        if (n <= 0) error = "cannot write " + PathText(temporary.path) + ": " + std::strerror(errno);
        else done += static_cast<std::size_t>(n);
    }
    if (error.empty()) {
        struct stat old {};
        // The owner is set before the mode, since changing the owner can clear the set-user and
        // set-group bits. The mask 07777 keeps the permission and special bits and drops the file
        // type.
        if (target.exists && ::stat(target.file.c_str(), &old) == 0) {
            // Where we may not give the file its owner back (we are not root), it stays ours.
            const bool ownerKept = ::fchown(temporary.fd, old.st_uid, old.st_gid) == 0;
            (void)ownerKept;
            (void)::fchmod(temporary.fd, old.st_mode & 07777);
        } else {
            // The process's mask can be read only by setting it, so it is set to 0 and put back at
            // once. A mask of 022 gives the new file 0644.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            (void)::fchmod(temporary.fd, 0666 & ~mask);
        }
        // Flushed after the owner and mode are set, so that these are covered too.
        if (::fsync(temporary.fd) != 0) error = "cannot flush " + PathText(temporary.path) + " to the disk";
    }
    ::close(temporary.fd);
    temporary.fd = -1;
    return error;
#endif
}

bool Rename(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING the move would fail on an existing target; write-through
    // waits until the move is on the disk.
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    // The rename itself reaches the disk with its folder.
    const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    // By now the new file is in place, so failing to open or flush the folder is not reported as a
    // failed rename.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
    return true;
#endif
}

}  // namespace

// The refusal is the answer. The other fields are filled as far as the checks got, so a refused
// target can still have exists set.
FileTarget ResolveTarget(const fs::path& target, bool replace) {
    FileTarget resolved;
    resolved.file = target;
    std::error_code ec;
    bool throughLink = false;
    for (int hop = 0;; ++hop) {
        // symlink_status looks at the link itself, where status would look through it. A missing
        // name is no link and ends the loop.
        const fs::file_status status = fs::symlink_status(resolved.file, ec);
        if (!fs::is_symlink(status)) break;
        // Forty links have been followed by now and the name is still a link, as in a loop of two
        // links naming each other.
        if (hop == LinkHops) {
            resolved.refusal = PathText(target) + ": too many levels of symbolic links";
            return resolved;
        }
        const fs::path to = fs::read_symlink(resolved.file, ec);
        if (ec) {
            resolved.refusal = "cannot read the link " + PathText(resolved.file);
            return resolved;
        }
        // A relative link counts from the folder it stands in: /data/a naming "old/b" leads to
        // /data/old/b, whatever the current folder is.
        resolved.file = to.is_absolute() ? to : resolved.file.parent_path() / to;
        throughLink = true;
    }
    if (const std::string device = DeviceKind(resolved.file); !device.empty()) {
        resolved.exists = true;
        resolved.refusal = PathText(target) + " is " + device + "; a backup replaces only a regular file";
        return resolved;
    }
    const fs::file_status status = fs::status(resolved.file, ec);
    // Tested before ec, because a missing file may set ec as well, and here it is an ordinary
    // answer: a new file may be created.
    if (status.type() == fs::file_type::not_found) {
        if (throughLink) {
            resolved.refusal = PathText(target) + " is a symbolic link to " + PathText(resolved.file) +
                               ", which does not exist; not writing through it";
        }
        return resolved;
    }
    if (ec) {
        resolved.refusal = "cannot look at " + PathText(target) + ": " + ec.message();
        return resolved;
    }
    resolved.exists = true;
    if (!fs::is_regular_file(status)) {
        resolved.refusal = PathText(target) + " is " + KindOf(status.type()) + "; a backup replaces only a regular file";
        return resolved;
    }
    // Comes last, so that a folder or a device is refused even with replace.
    if (!replace) resolved.refusal = PathText(target) + " exists; --force replaces it";
    return resolved;
}

std::string WriteAtomically(const fs::path& target, const std::string& text, bool replace,
                            const std::function<void(const fs::path&)>& beforeRename) {
    const FileTarget resolved = ResolveTarget(target, replace);
    if (!resolved.refusal.empty()) return resolved.refusal;
    // Made beside the resolved file, not beside the link, so the rename stays in one folder and
    // the link survives.
    Temporary temporary = CreateTemporary(resolved.file);
    if (!temporary.error.empty()) return temporary.error;
    std::error_code ec;
    if (const std::string error = Fill(temporary, text, resolved); !error.empty()) {
        // The ec overload does not throw on a failed removal, and its result is ignored so that
        // the first error is the one returned.
        fs::remove(temporary.path, ec);
        return error;
    }
    // An empty function is skipped, since calling it would throw. If the callback throws, the
    // target is still untouched and the temporary file remains.
    if (beforeRename) beforeRename(temporary.path);
    if (!Rename(temporary.path, resolved.file)) {
        fs::remove(temporary.path, ec);
        return "cannot rename " + PathText(temporary.path) + " to " + PathText(resolved.file);
    }
    return {};
}

}  // namespace zaprix::cli
