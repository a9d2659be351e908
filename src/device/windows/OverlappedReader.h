#pragma once
// The input read of one overlapped HID handle.
//
// The application never waits on a read: a read that has not completed when ReadFile
// returns counts as a lost link, the handle is closed in the same poll tick, and the
// caller's buffer is reused on the next tick. An overlapped read left in flight would
// go on writing into that buffer (and into its OVERLAPPED record) after the caller
// has let go of both. So each overlapped handle gets an OVERLAPPED record and event
// of its own, and a read that is pending when the system call returns is cancelled
// and waited for before Read returns: whatever the outcome, no part of the read is
// in flight afterwards. Reading into a buffer of the backend's own instead would
// keep a stray completion away from the caller but leave the I/O running; cancelling
// ends it.

#include <cstdint>
#include <memory>

namespace zaprix::device::win {

struct ReadOutcome {
    bool completed = false;
    std::uint32_t bytesRead = 0;
    // What the system left in its OVERLAPPED record: the status and the count.
    std::uintptr_t internal = 0;
    std::uintptr_t internalHigh = 0;
    // Why a read did not complete: ERROR_IO_PENDING when it found nothing queued and
    // was ended here, else the system's error (ERROR_DEVICE_NOT_CONNECTED once the
    // device is gone).
    std::uint32_t error = 0;
};

class OverlappedReader {
public:
    OverlappedReader();
    ~OverlappedReader();
    OverlappedReader(const OverlappedReader&) = delete;
    OverlappedReader& operator=(const OverlappedReader&) = delete;

    // False when the completion event could not be created; no read is tried then.
    [[nodiscard]] bool Usable() const;

    // file is a HANDLE opened with FILE_FLAG_OVERLAPPED.
    [[nodiscard]] ReadOutcome Read(void* file, void* buffer, std::uint32_t length, std::uint32_t offset,
                                   std::uint32_t offsetHigh);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zaprix::device::win
