/*
 * Gives out at most one live lock per board name and keeps that name's counts between takes. The
 * returned object writes straight into the map's entry, so this class must outlive each lock it
 * hands out; adding other boards does not move the entry, as std::map keeps its nodes in place.
 */
#include "device/sim/SimulatedBoardLocks.h"

#include <stdexcept>

namespace zaprix::device::sim {

namespace {

class SimHeld : public BoardLocks::Held {
public:
    SimHeld(bool& held, std::uint64_t& changes) : held_(held), changes_(changes) { held_ = true; }
    ~SimHeld() override { held_ = false; }
    SimHeld(const SimHeld&) = delete;
    SimHeld& operator=(const SimHeld&) = delete;
    [[nodiscard]] std::uint64_t Changes() const override { return changes_; }
    void CountChange() override { ++changes_; }

private:
    bool& held_;
    std::uint64_t& changes_;
};

}  // namespace

std::unique_ptr<BoardLocks::Held> SimulatedBoardLocks::Take(const std::string& board) {
    Books& books = books_[board];
    // One thread taking a lock it holds would wait for itself for ever on a real system.
    if (books.held) throw std::logic_error("board lock taken twice: " + board);
    ++books.taken;
    return std::make_unique<SimHeld>(books.held, books.changes);
}

// Looks the name up with find, so asking about a board never locked gives 0 and adds no entry.
int SimulatedBoardLocks::TimesTaken(const std::string& board) const {
    const auto it = books_.find(board);
    return it == books_.end() ? 0 : it->second.taken;
}

bool SimulatedBoardLocks::HeldNow(const std::string& board) const {
    const auto it = books_.find(board);
    return it != books_.end() && it->second.held;
}

std::uint64_t SimulatedBoardLocks::Changes(const std::string& board) const {
    const auto it = books_.find(board);
    return it == books_.end() ? 0 : it->second.changes;
}

}  // namespace zaprix::device::sim
