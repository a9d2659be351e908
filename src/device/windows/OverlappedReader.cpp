#include "device/windows/OverlappedReader.h"

#include "device/windows/SystemHeaders.h"

namespace zaprix::device::win {

struct OverlappedReader::State {
    OVERLAPPED overlapped{};
    HANDLE event = nullptr;
};

OverlappedReader::OverlappedReader() : state_(std::make_unique<State>()) {
    // Manual reset, as GetOverlappedResult expects of the event it waits on. Without
    // an event of its own it would wait on the file handle, which any other I/O on
    // the same handle also signals.
    state_->event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

OverlappedReader::~OverlappedReader() {
    if (state_->event != nullptr) ::CloseHandle(state_->event);
}

bool OverlappedReader::Usable() const { return state_->event != nullptr; }

ReadOutcome OverlappedReader::Read(void* file, void* buffer, std::uint32_t length, std::uint32_t offset,
                                   std::uint32_t offsetHigh) {
    ReadOutcome outcome;
    if (!Usable()) return outcome;

    OVERLAPPED& overlapped = state_->overlapped;
    overlapped = OVERLAPPED{};
    overlapped.Offset = offset;
    overlapped.OffsetHigh = offsetHigh;
    overlapped.hEvent = state_->event;
    ::ResetEvent(state_->event);

    // The count comes from GetOverlappedResult: on an overlapped handle the count
    // ReadFile itself would report can be wrong, so it is not asked for.
    BOOL ended = ::ReadFile(file, buffer, length, nullptr, &overlapped);
    bool cancelled = false;
    if (ended == FALSE) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_IO_PENDING) {
            outcome.internal = overlapped.Internal;
            outcome.error = error;
            return outcome;
        }
        // Pending: no input report was queued. Cancel it, then wait for the
        // cancellation itself; a report that arrived meanwhile completes the read
        // normally and is delivered. CancelIoEx fails when the read has already
        // ended, which the wait then reports.
        cancelled = ::CancelIoEx(file, &overlapped) != FALSE;
    }
    DWORD transferred = 0;
    outcome.completed = ::GetOverlappedResult(file, &overlapped, &transferred, TRUE) != FALSE;
    outcome.bytesRead = outcome.completed ? transferred : 0;
    if (!outcome.completed) {
        const DWORD error = ::GetLastError();
        // Ended by our own cancellation: the device is still there, it had nothing.
        outcome.error = cancelled && error == ERROR_OPERATION_ABORTED ? ERROR_IO_PENDING : error;
    }
    outcome.internal = overlapped.Internal;
    outcome.internalHigh = overlapped.InternalHigh;
    return outcome;
}

}  // namespace zaprix::device::win
