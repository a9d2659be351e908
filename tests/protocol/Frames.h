#pragma once
// Building expected frames and pages: a zero-filled buffer with a few bytes set.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace zaprix::protocol::test {

inline std::vector<std::uint8_t> ZeroFrame(std::size_t length,
                                           std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes = {}) {
    std::vector<std::uint8_t> frame(length, 0);
    for (const auto& [index, value] : bytes) {
        frame.at(index) = value;
    }
    return frame;
}

}  // namespace zaprix::protocol::test
