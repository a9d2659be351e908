// The self-diagnostic with a board of any feature report length and any reply: the
// frames are never shorter than the length handed with them, the reply is taken as
// the panel takes it, and "Passed" is shown for a zero verdict only.

#include "Check.h"
#include "protocol/SelfTest.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace zaprix::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::uint16_t featureLength = 0;
    std::memcpy(&featureLength, data, 2);

    const std::vector<std::uint8_t> request = SelfTestRequestFrame(featureLength);
    FUZZ_CHECK(request.size() == SelfTestFrameSize(featureLength));
    FUZZ_CHECK(request.size() >= featureLength && request.size() >= SelfTestFrameLength);
    FUZZ_CHECK(request[0] == 0 && request[1] == SelfTestRequest);

    // The platform fills exactly featureLength bytes of the reply frame with what the
    // board answers, and leaves the rest as the panel zeroed it.
    std::vector<std::uint8_t> reply(SelfTestFrameSize(featureLength), 0);
    const std::size_t answered = std::min<std::size_t>({size - 2, featureLength, reply.size()});
    std::memcpy(reply.data(), data + 2, answered);
    if (featureLength < 2) return 0;  // no verdict byte: the panel shows none

    const std::string verdict = SelfTestVerdict(reply[1]);
    FUZZ_CHECK((verdict == "Passed") == (reply[1] == 0));
    if (reply[1] != 0) FUZZ_CHECK(verdict == "Failed on B" + std::to_string(reply[1]));
    FUZZ_CHECK(SelfTestRawLine(reply[0], reply[1]) == std::to_string(reply[0]) + " " + std::to_string(reply[1]));
    return 0;
}
