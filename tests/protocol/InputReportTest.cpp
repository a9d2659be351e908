/*
 * Checks which part of a read buffer NewestButtonBytes returns when one read delivered several
 * reports back to back. The span must start one byte into the last report length of bytes read and
 * hold at most 16 button bytes. The fixture's buffer is the memory the spans point into, so
 * StartOf can turn a span into an index. Input without a whole report that has button bytes must
 * give an empty span.
 */
#include "protocol/InputReport.h"

#include <gtest/gtest.h>

#include <vector>

namespace zaprix::protocol {
namespace {

// A read buffer as the poll makes it, one byte beyond what a read may fill, every byte
// distinct (mod 256) so that the bytes returned show where they came from.
class ReadBuffer : public ::testing::Test {
protected:
    ReadBuffer() : buffer(InputReadLength + 1) {
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            buffer[i] = static_cast<std::uint8_t>(i);
        }
    }

    // Compares addresses, not contents, since byte values repeat after 256; the result has a
    // meaning only for a span inside buffer.
    [[nodiscard]] std::ptrdiff_t StartOf(std::span<const std::uint8_t> bytes) const {
        return bytes.data() - buffer.data();
    }

    std::vector<std::uint8_t> buffer;
};

TEST_F(ReadBuffer, NewestReportAmongThoseDelivered) {
    struct Case {
        const char* what;
        std::uint32_t bytesRead;
        std::uint16_t reportLength;
        std::ptrdiff_t start;  // index of the first button byte returned
        std::size_t count;
    };
    // start is min(bytesRead, 1001) - reportLength + 1: 40 bytes with a report length of 17 give
    // 40 - 17 + 1 = 24. count is min(reportLength - 1, 16).
    const std::vector<Case> cases = {
        {"one report", 17, 17, 1, 16},
        {"two reports", 34, 17, 18, 16},
        {"five reports", 85, 17, 4 * 17 + 1, 16},
        {"not a whole number of reports: the last report length of bytes", 40, 17, 40 - 17 + 1, 16},
        {"33-byte reports, two", 66, 33, 34, 16},
        {"16-byte report holds 15 button bytes", 32, 16, 17, 15},
        {"2-byte report holds one button byte", 6, 2, 5, 1},
        {"a whole read of 1000 bytes", 1000, 17, 1000 - 17 + 1, 16},
        {"bytesRead beyond the buffer", 5000, 17, 1001 - 17 + 1, 16},
        {"report as long as the buffer", 1001, 1001, 1, 16},
    };
    for (const auto& c : cases) {
        const auto bytes = NewestButtonBytes(buffer, c.bytesRead, c.reportLength);
        // Stops on a wrong size, as an empty span need not point into buffer.
        ASSERT_EQ(bytes.size(), c.count) << c.what;
        EXPECT_EQ(StartOf(bytes), c.start) << c.what;
    }
}

TEST_F(ReadBuffer, NothingWithoutAWholeReportWithButtons) {
    struct Case {
        const char* what;
        std::uint32_t bytesRead;
        std::uint16_t reportLength;
    };
    // Lengths 0 and 1 leave no button byte after the first one; 1002 fails because the buffer has
    // 1001 bytes, whatever bytesRead claims.
    const std::vector<Case> cases = {
        {"short read", 16, 17}, {"nothing read", 0, 17},     {"report length 0", 34, 0},
        {"report length 1", 34, 1}, {"report longer than the buffer", 70000, 65535},
        {"report longer than the buffer by one", 1002, 1002},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(NewestButtonBytes(buffer, c.bytesRead, c.reportLength).empty()) << c.what;
    }
}

TEST(NewestButtonBytes, EmptyBufferGivesNothing) {
    EXPECT_TRUE(NewestButtonBytes({}, 17, 17).empty());
    EXPECT_TRUE(NewestButtonBytes({}, 0, 0).empty());
}

}  // namespace
}  // namespace zaprix::protocol
