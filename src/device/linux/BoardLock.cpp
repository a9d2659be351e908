// The board's lock on Linux: flock on a file named for the board in the user's runtime
// folder, which also holds the count of writes (eight bytes, read and written under
// the lock). Every program of the same user meets on the same file.

#include "device/BoardLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zaprix::device {

namespace {

// The folder is the user's own: made 0700 when missing, and used only when it is a
// directory of this user that nobody else may write to, so no other user can plant
// a lock file or a link to another file there.
bool OwnFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

std::string LockFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        const std::string folder = std::string(runtime) + "/zaprix";
        if (OwnFolder(folder)) return folder;
    }
    // sudo and some service managers leave no runtime folder: one of the user's own in
    // /tmp, checked as above.
    const std::string folder = "/tmp/zaprix-" + std::to_string(::geteuid());
    return OwnFolder(folder) ? folder : std::string();
}

class FileHeld : public BoardLocks::Held {
public:
    explicit FileHeld(int fd) : fd_(fd) {}
    ~FileHeld() override {
        (void)::flock(fd_, LOCK_UN);
        (void)::close(fd_);
    }
    FileHeld(const FileHeld&) = delete;
    FileHeld& operator=(const FileHeld&) = delete;

    [[nodiscard]] std::uint64_t Changes() const override {
        std::uint64_t changes = 0;
        // A file shorter than the count (just made) counts no writes yet.
        if (::pread(fd_, &changes, sizeof changes, 0) != static_cast<ssize_t>(sizeof changes)) return 0;
        return changes;
    }
    void CountChange() override {
        const std::uint64_t changes = Changes() + 1;
        (void)!::pwrite(fd_, &changes, sizeof changes, 0);
    }

private:
    int fd_;
};

class FileLocks : public BoardLocks {
public:
    [[nodiscard]] std::unique_ptr<Held> Take(const std::string& board) override {
        if (folder_.empty()) folder_ = LockFolder();
        if (folder_.empty()) return nullptr;
        const std::string path = folder_ + "/board-" + BoardLockName(board) + ".lock";
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return nullptr;
        int locked = 0;
        do {
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            (void)::close(fd);
            return nullptr;
        }
        return std::make_unique<FileHeld>(fd);
    }

private:
    std::string folder_;
};

}  // namespace

std::unique_ptr<BoardLocks> MakeSystemBoardLocks() { return std::make_unique<FileLocks>(); }

}  // namespace zaprix::device
