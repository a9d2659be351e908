// The board's lock on Windows: a named mutex of the session's namespace, and the count
// of writes in a named shared section beside it. A process keeps both open for its
// life once it has taken a board's lock, so the count lasts while any program of
// ours that met the board still runs.

#include "device/BoardLock.h"

#include "device/windows/SystemHeaders.h"

#include <map>

namespace zaprix::device {

namespace {

struct BoardObjects {
    HANDLE mutex = nullptr;
    HANDLE section = nullptr;
    volatile LONG64* changes = nullptr;
};

class MutexHeld : public BoardLocks::Held {
public:
    explicit MutexHeld(const BoardObjects& objects) : objects_(objects) {}
    ~MutexHeld() override { (void)ReleaseMutex(objects_.mutex); }
    MutexHeld(const MutexHeld&) = delete;
    MutexHeld& operator=(const MutexHeld&) = delete;

    [[nodiscard]] std::uint64_t Changes() const override { return static_cast<std::uint64_t>(*objects_.changes); }
    void CountChange() override { *objects_.changes = *objects_.changes + 1; }

private:
    BoardObjects objects_;
};

class MutexLocks : public BoardLocks {
public:
    ~MutexLocks() override {
        for (auto& [name, objects] : boards_) {
            (void)UnmapViewOfFile(const_cast<LONG64*>(objects.changes));
            (void)CloseHandle(objects.section);
            (void)CloseHandle(objects.mutex);
        }
    }

    [[nodiscard]] std::unique_ptr<Held> Take(const std::string& board) override {
        const std::string name = BoardLockName(board);
        auto it = boards_.find(name);
        if (it == boards_.end()) {
            BoardObjects objects;
            // No security record: the handles are not inherited by any child.
            objects.mutex = CreateMutexA(nullptr, FALSE, ("Local\\zaprix-board-" + name).c_str());
            if (objects.mutex == nullptr) return nullptr;
            objects.section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG64),
                                                 ("Local\\zaprix-board-" + name + "-changes").c_str());
            if (objects.section != nullptr) {
                objects.changes =
                    static_cast<volatile LONG64*>(MapViewOfFile(objects.section, FILE_MAP_WRITE, 0, 0, sizeof(LONG64)));
            }
            if (objects.changes == nullptr) {
                if (objects.section != nullptr) (void)CloseHandle(objects.section);
                (void)CloseHandle(objects.mutex);
                return nullptr;
            }
            it = boards_.emplace(name, objects).first;
        }
        // A holder that ended without releasing leaves the mutex abandoned: it is ours
        // then, and the exchange it was making is over.
        const DWORD waited = WaitForSingleObject(it->second.mutex, INFINITE);
        if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) return nullptr;
        return std::make_unique<MutexHeld>(it->second);
    }

private:
    std::map<std::string, BoardObjects> boards_;
};

}  // namespace

std::unique_ptr<BoardLocks> MakeSystemBoardLocks() { return std::make_unique<MutexLocks>(); }

}  // namespace zaprix::device
