#pragma once
// Building expected frames and pages, for every suite: a zero-filled buffer with a few
// bytes set, a setting write as the host sends it, a read-back page as a board sends it.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace zaprix::test {

using Frame = std::vector<std::uint8_t>;
using ByteAt = std::pair<std::size_t, std::uint8_t>;

inline Frame ZeroFrame(std::size_t length, std::initializer_list<ByteAt> bytes = {}) {
    Frame frame(length, 0);
    for (const auto& [index, value] : bytes) frame.at(index) = value;
    return frame;
}

// 00 EE command value, then zeros to the feature report's length.
inline Frame SettingWrite(std::uint8_t command, std::uint8_t value, std::size_t length = 65) {
    return ZeroFrame(length, {{1, 0xEE}, {2, command}, {3, value}});
}

// A read-back page: its tag in byte 1 and the given bytes.
inline Frame Page(std::uint8_t tag, std::initializer_list<ByteAt> bytes, std::size_t length = 65) {
    Frame page = ZeroFrame(length, {{1, tag}});
    for (const auto& [index, value] : bytes) page.at(index) = value;
    return page;
}

}  // namespace zaprix::test
