#pragma once
// The board locks of one process, for the simulated boards: several sessions in one
// program (a test's "other program" among them) share a board's count of writes as
// programs share the system's lock. Every Take succeeds at once: the sessions of one
// thread never hold a lock across each other's exchanges.

#include "device/BoardLock.h"

#include <map>

namespace zaprix::device::sim {

class SimulatedBoardLocks : public BoardLocks {
public:
    [[nodiscard]] std::unique_ptr<Held> Take(const std::string& board) override;

    // How many times each board's lock was taken, and whether one is held now.
    [[nodiscard]] int TimesTaken(const std::string& board) const;
    [[nodiscard]] bool HeldNow(const std::string& board) const;
    [[nodiscard]] std::uint64_t Changes(const std::string& board) const;

private:
    struct Books {
        std::uint64_t changes = 0;
        int taken = 0;
        bool held = false;
    };
    std::map<std::string, Books> books_;
};

}  // namespace zaprix::device::sim
