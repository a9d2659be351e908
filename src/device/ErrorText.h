#pragma once
// Words for the error codes a backend records without the system's own to hand: the
// simulated system's failures, and the Linux backend's own checks that fail before
// any system call is made.

#include <cstdint>

namespace zaprix::device {

[[nodiscard]] const char* ErrorCodeText(std::uint32_t code);

}  // namespace zaprix::device
