#include "protocol/FeatureFrame.h"

namespace zaprix::protocol {

std::optional<std::vector<std::uint8_t>> SettingWrite(std::uint16_t featureLength, std::uint8_t command,
                                                      std::uint8_t value) {
    // Truncating the write would send the board a command without its value.
    if (featureLength < 4 || command == NoCommand) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> frame(featureLength, 0);
    frame[1] = SetPrefix;
    frame[2] = command;
    frame[3] = value;
    return frame;
}

}  // namespace zaprix::protocol
