#include "device/sim/HandleBooks.h"

#include <algorithm>

namespace zaprix::device::sim {

Handle HandleBooks::New(Entry entry) {
    const Handle handle = nextHandle_;
    nextHandle_ += 4;  // never reused, so a stale handle is always recognised
    handles_.emplace(handle, std::move(entry));
    return handle;
}

void HandleBooks::Retire(Handle handle) {
    handles_.at(handle).open = false;
    // Closed handles are remembered so a second close or a late use is caught; the
    // oldest are forgotten, and a use of one of those still counts, as unknown.
    retired_.push_back(handle);
    if (retired_.size() > RememberedClosedHandles) {
        handles_.erase(retired_.front());
        retired_.pop_front();
    }
}

HandleBooks::Entry* HandleBooks::Find(Handle handle) {
    const auto it = handles_.find(handle);
    return it == handles_.end() ? nullptr : &it->second;
}

const HandleBooks::Entry* HandleBooks::Find(Handle handle) const {
    const auto it = handles_.find(handle);
    return it == handles_.end() ? nullptr : &it->second;
}

PreparsedHandle HandleBooks::NewPreparsed(DeviceId device) {
    const PreparsedHandle preparsed = nextPreparsed_;
    nextPreparsed_ += 0x100 + static_cast<PreparsedHandle>(device);
    preparsed_[preparsed] = device;
    return preparsed;
}

std::optional<DeviceId> HandleBooks::LivePreparsed(PreparsedHandle preparsed) const {
    const auto it = preparsed_.find(preparsed);
    if (it == preparsed_.end()) return std::nullopt;
    return it->second;
}

void HandleBooks::FreePreparsed(PreparsedHandle preparsed) { preparsed_.erase(preparsed); }

std::vector<Handle> HandleBooks::OpenDeviceHandles() const {
    std::vector<Handle> out;
    for (const auto& [handle, entry] : handles_) {
        if (entry.open && entry.kind == Kind::File) out.push_back(handle);
    }
    return out;
}

std::size_t HandleBooks::OpenCount(Kind kind) const {
    return static_cast<std::size_t>(std::count_if(handles_.begin(), handles_.end(), [kind](const auto& h) {
        return h.second.open && h.second.kind == kind;
    }));
}

}  // namespace zaprix::device::sim
