/*
 * Builds the self-diagnostic's request and puts its reply into words; the functions keep no state
 * between calls.
 */
#include "protocol/SelfTest.h"

#include <algorithm>

namespace zaprix::protocol {

std::size_t SelfTestFrameSize(std::uint16_t featureLength) {
    return std::max<std::size_t>(SelfTestFrameLength, featureLength);
}

std::vector<std::uint8_t> SelfTestRequestFrame(std::uint16_t featureLength) {
    // The size is at least 65 even for a featureLength of 0, so index 1 below always exists.
    std::vector<std::uint8_t> frame(SelfTestFrameSize(featureLength), 0);
    frame[1] = SelfTestRequest;
    return frame;
}

std::string SelfTestVerdict(std::uint8_t verdictByte) {
    if (verdictByte == 0) {
        return "Passed";
    }
    return "Failed on B" + std::to_string(verdictByte);
}

std::string SelfTestRawLine(std::uint8_t reportId, std::uint8_t verdictByte) {
    return std::to_string(reportId) + " " + std::to_string(verdictByte);
}

}  // namespace zaprix::protocol
