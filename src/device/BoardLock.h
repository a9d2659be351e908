#pragma once
// One lock a board, shared by every program of ours on this computer. The board keeps
// one read-back conversation at a time: two programs that load at once take each
// other's pages, and each sees a partial load. Every exchange with a board (a load, a
// write, the self-diagnostic) is made holding the board's lock, for that exchange only,
// never for a whole session.
//
// The lock also counts the writes made to the board under it. A program that writes a
// byte holding other settings (an invert byte holds eight inputs) compares the count
// with the one it read at its last load: when another program wrote since, its own
// copy of the byte is stale and the board is read again first.

#include <cstdint>
#include <memory>
#include <string>

namespace zaprix::device {

class BoardLocks {
public:
    class Held {
    public:
        virtual ~Held() = default;  // releases the lock
        // Writes counted on this board since the count began (it begins when no
        // program of ours holds the board's lock file or mutex).
        [[nodiscard]] virtual std::uint64_t Changes() const = 0;
        virtual void CountChange() = 0;
    };

    virtual ~BoardLocks() = default;
    // Waits until the board's lock is free and takes it. `board` names the board (its
    // device path); nothing when no lock can be had here (no folder to keep it in), and
    // then the exchange goes ahead alone, as it would with no other program running.
    [[nodiscard]] virtual std::unique_ptr<Held> Take(const std::string& board) = 0;
};

// A short, stable name for a board's lock: the FNV-1a hash of its device path, in hex.
[[nodiscard]] std::string BoardLockName(const std::string& board);

// The lock of the system this program runs on (src/device/linux, src/device/windows).
[[nodiscard]] std::unique_ptr<BoardLocks> MakeSystemBoardLocks();

}  // namespace zaprix::device
