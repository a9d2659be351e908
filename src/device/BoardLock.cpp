/*
 * Turns a board's device path into a fixed-length name, so programs given the same path arrive at
 * the same lock.
 */
#include "device/BoardLock.h"

#include <cstdio>

namespace zaprix::device {

std::string BoardLockName(const std::string& board) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const unsigned char c : board) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    // Sixteen hex digits and the terminator.
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}

}  // namespace zaprix::device
