#pragma once
// The simulated platform's books on every handle and preparsed record it hands out:
// what each is, whether it is still open, and each misuse a caller made of one.

#include "device/sim/CallLog.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace zaprix::device::sim {

class HandleBooks {
public:
    enum class Kind { File, Set, Event };
    struct Entry {
        Kind kind = Kind::File;
        DeviceId device = NoDevice;
        bool overlapped = false;
        bool open = true;
        std::vector<DeviceId> snapshot;  // a set's interfaces, as present when it was made
    };

    [[nodiscard]] Handle New(Entry entry);
    void Retire(Handle handle);
    // The entry, open or closed; nullptr for a handle never handed out or long forgotten.
    [[nodiscard]] Entry* Find(Handle handle);
    [[nodiscard]] const Entry* Find(Handle handle) const;

    [[nodiscard]] PreparsedHandle NewPreparsed(DeviceId device);
    // The device of live preparsed data; nothing for data never handed out or freed.
    [[nodiscard]] std::optional<DeviceId> LivePreparsed(PreparsedHandle preparsed) const;
    void FreePreparsed(PreparsedHandle preparsed);

    [[nodiscard]] std::vector<Handle> OpenDeviceHandles() const;
    [[nodiscard]] std::size_t OpenCount(Kind kind) const;
    [[nodiscard]] std::size_t LivePreparsedCount() const { return preparsed_.size(); }

    // Misuse: each of these is a fault of the caller and should stay 0.
    std::size_t doubleCloses = 0;
    std::size_t usesAfterClose = 0;
    std::size_t unknownHandleUses = 0;
    std::size_t preparsedMisuses = 0;
    std::size_t recordSizeErrors = 0;

private:
    static constexpr std::size_t RememberedClosedHandles = 4096;
    std::map<Handle, Entry> handles_;
    std::deque<Handle> retired_;
    std::map<PreparsedHandle, DeviceId> preparsed_;  // the live ones, with their devices
    Handle nextHandle_ = 0x1000;
    PreparsedHandle nextPreparsed_ = 0x70000;
};

}  // namespace zaprix::device::sim
