/*
 * Walks a HID report descriptor item by item and adds up how many bits each report holds. Global
 * items change the running state, Input, Output and Feature items charge size times count to the
 * current report ID, and the first application collection supplies the usage. Only after the walk,
 * complete or cut short, are the bit totals turned into byte lengths. Every read is preceded by a
 * check that the bytes are there.
 */
#include "device/linux/ReportDescriptor.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <map>

namespace zaprix::device::linux_hid {

namespace {

enum ItemType : std::uint8_t { Main = 0, Global = 1, Local = 2 };

namespace MainTag {
constexpr std::uint8_t Input = 0x8, Output = 0x9, Collection = 0xA, Feature = 0xB;
}
namespace GlobalTag {
constexpr std::uint8_t UsagePage = 0x0, ReportSize = 0x7, ReportId = 0x8, ReportCount = 0x9, Push = 0xA,
                       Pop = 0xB;
}
namespace LocalTag {
constexpr std::uint8_t Usage = 0x0;
}
constexpr std::uint8_t LongItemPrefix = 0xFE;
constexpr std::uint32_t ApplicationCollection = 0x01;

// The kernel's own parser allows a push depth of 4; a few more costs nothing and no
// device legitimately needs them.
constexpr std::size_t MaxPushDepth = 16;

// The values that stay in force from item to item, and exactly what Push saves and Pop restores.
struct GlobalState {
    std::uint32_t usagePage = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

// Bits per report ID, for one kind of report. Counts saturate: a hostile descriptor
// can make them huge, never wrap them around to something small.
using BitCounts = std::map<std::uint32_t, std::uint64_t>;

// Several items may add to the same report, so bits are summed per ID; a device without IDs
// gathers everything under 0. The product of two 32-bit values fits in 64 bits, and with both
// terms capped the sum cannot wrap either.
void AddBits(BitCounts& counts, const GlobalState& g) {
    constexpr std::uint64_t cap = std::numeric_limits<std::uint32_t>::max();
    const std::uint64_t bits = std::min<std::uint64_t>(std::uint64_t{g.reportSize} * g.reportCount, cap);
    auto& total = counts[g.reportId];
    total = std::min(total + bits, cap);
}

// Takes the longest single report, not the sum over IDs, rounds its bits up to whole bytes and
// adds one for the ID byte: 64 fields of 8 bits are 512 bits, 64 bytes, so 65. An item of zero
// bits still counts as a report and gives 1, where no item at all gives 0. The result stops at
// 65535.
std::uint16_t LongestInBytes(const BitCounts& counts) {
    std::uint64_t longest = 0;
    bool any = false;
    for (const auto& [id, bits] : counts) {
        (void)id;
        any = true;
        longest = std::max(longest, (bits + 7) / 8);
    }
    if (!any) return 0;
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(longest + 1, std::numeric_limits<std::uint16_t>::max()));
}

}  // namespace

ReportLengths ParseReportDescriptor(std::span<const std::uint8_t> descriptor) {
    ReportLengths result;
    GlobalState global;
    std::array<GlobalState, MaxPushDepth> stack{};
    std::size_t depth = 0;
    BitCounts input, output, feature;
    std::uint32_t firstUsage = 0;
    bool firstUsageExtended = false;
    bool haveUsage = false;
    bool haveTopLevel = false;

    std::size_t pos = 0;
    while (pos < descriptor.size()) {
        const std::uint8_t prefix = descriptor[pos];
        if (prefix == LongItemPrefix) {
            // Long items carry no defined meaning; skip their data when it is all there.
            if (descriptor.size() - pos < 3) {
                result.complete = false;
                break;
            }
            const std::size_t dataSize = descriptor[pos + 1];
            // The three header bytes are known to be there, so the subtraction cannot wrap below
            // zero.
            if (descriptor.size() - pos - 3 < dataSize) {
                result.complete = false;
                break;
            }
            pos += 3 + dataSize;
            continue;
        }
        static constexpr std::array<std::size_t, 4> sizes{0, 1, 2, 4};
        // The low two bits code the data size, with 3 meaning four bytes. Prefix 0x75, for
        // example, has size 1, type 1 (Global) and tag 7 (ReportSize).
        const std::size_t size = sizes[prefix & 0x3];
        const auto type = static_cast<std::uint8_t>((prefix >> 2) & 0x3);
        const auto tag = static_cast<std::uint8_t>(prefix >> 4);
        if (descriptor.size() - pos - 1 < size) {
            result.complete = false;
            break;
        }
        std::uint32_t data = 0;
        // Data is little-endian: the bytes 00 FF give 0xFF00. It is kept unsigned, with no sign
        // extension.
        for (std::size_t i = 0; i < size; ++i) data |= std::uint32_t{descriptor[pos + 1 + i]} << (8 * i);
        pos += 1 + size;

        bool broken = false;
        switch (type) {
        case Main:
            switch (tag) {
            case MainTag::Input: AddBits(input, global); break;
            case MainTag::Output: AddBits(output, global); break;
            case MainTag::Feature: AddBits(feature, global); break;
            case MainTag::Collection:
                if (!haveTopLevel && (data & 0xFF) == ApplicationCollection) {
                    haveTopLevel = true;
                    // A short usage takes the page in force when the collection opens, not the one
                    // in force when the usage was read.
                    result.usagePage = static_cast<std::uint16_t>(global.usagePage);
                    // A 32-bit usage carries its own page in the high half.
                    if (haveUsage && firstUsageExtended) result.usagePage = static_cast<std::uint16_t>(firstUsage >> 16);
                    result.usage = haveUsage ? static_cast<std::uint16_t>(firstUsage) : 0;
                }
                break;
            default: break;
            }
            haveUsage = false;  // local items last until the next main item
            break;
        case Global:
            switch (tag) {
            case GlobalTag::UsagePage: global.usagePage = data; break;
            case GlobalTag::ReportSize: global.reportSize = data; break;
            case GlobalTag::ReportCount: global.reportCount = data; break;
            case GlobalTag::ReportId:
                global.reportId = data;
                // Never cleared again, not even by a Pop that brings back an earlier report ID.
                result.numbered = true;
                break;
            case GlobalTag::Push:
                if (depth == stack.size()) {
                    broken = true;
                } else {
                    stack[depth++] = global;
                }
                break;
            case GlobalTag::Pop:
                if (depth == 0) {
                    broken = true;
                } else {
                    global = stack[--depth];
                }
                break;
            default: break;
            }
            break;
        case Local:
            // Only the first usage before a main item is kept, as that is the one that names the
            // collection.
            if (tag == LocalTag::Usage && !haveUsage) {
                firstUsage = data;
                firstUsageExtended = size == 4;
                haveUsage = true;
            }
            break;
        default: break;  // reserved item type: its data was skipped above
        }
        // A break inside the switch leaves only the switch, so the flag carries the push or pop
        // failure out to end the loop.
        if (broken) {
            result.complete = false;
            break;
        }
    }

    result.input = LongestInBytes(input);
    result.output = LongestInBytes(output);
    result.feature = LongestInBytes(feature);
    return result;
}

}  // namespace zaprix::device::linux_hid
