#pragma once
// Word of hidraw nodes arriving and leaving, so that a scan can keep its last listing
// of sysfs while nothing changed.

#include <cstdint>
#include <memory>

namespace zaprix::device::linux_hid {

class HotplugSource {
public:
    virtual ~HotplugSource() = default;
    // The arrivals and removals heard of since the last call; never waits.
    [[nodiscard]] virtual std::uint64_t Drain() = 0;
    // The socket that becomes readable when word is queued, for an event loop to watch;
    // -1 where the word can only be looked for.
    [[nodiscard]] virtual int Descriptor() const { return -1; }
};

// udev's word once udev has handled the node (its access rules applied), or the
// kernel's own where no udev daemon runs. Nothing when neither can be listened to.
[[nodiscard]] std::unique_ptr<HotplugSource> MakeUdevHotplug();

}  // namespace zaprix::device::linux_hid
