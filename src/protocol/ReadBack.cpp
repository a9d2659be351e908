/*
 * Builds the settings request and decodes the general and encoder pages. A decoder first checks
 * the page's tag, then finds each setting by the distance of its write command from that tag and
 * converts the raw byte. A page of the wrong kind, or one cut short, leaves the values it lacks as
 * the result struct initialises them.
 */
#include "protocol/ReadBack.h"

#include "protocol/FeatureFrame.h"
#include "protocol/SettingValues.h"

namespace zaprix::protocol {

namespace {

// Where a setting lies in the page that carries it.
constexpr std::size_t PageByte(std::uint8_t command, std::uint8_t tag) {
    // A command equal to the tag sits at byte 2, just after the tag in byte 1, so command must not
    // be below tag.
    return static_cast<std::size_t>(command - tag) + 2;
}

std::optional<std::uint8_t> ByteAt(std::span<const std::uint8_t> page, std::size_t index) {
    if (index >= page.size()) {
        return std::nullopt;
    }
    return page[index];
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadSettingsRequestFrame(std::uint16_t featureLength) {
    if (featureLength < 4) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> frame(featureLength, 0);
    frame[1] = ReadSettingsRequest;
    frame[3] = 0x05;
    return frame;
}

PageKind KindOf(std::span<const std::uint8_t> page) {
    if (page.size() < 2) {
        return PageKind::Other;
    }
    switch (page[1]) {
    case GeneralPageTag:
        return PageKind::General;
    case EncoderPageTag:
        return PageKind::Encoder;
    default:
        return PageKind::Other;
    }
}

GeneralPageValues DecodeGeneralPage(std::span<const std::uint8_t> page) {
    GeneralPageValues values;
    if (KindOf(page) != PageKind::General) {
        return values;
    }
    for (std::size_t j = 0; j < 4; ++j) {
        const auto bits = ByteAt(page, PageByte(static_cast<std::uint8_t>(SetInvertMaskFirst + j), GeneralPageTag));
        if (!bits) {
            continue;
        }
        for (std::size_t i = 0; i < 8; ++i) {
            // Mask 2, bit 3 sets invert[19].
            values.invert[8 * j + i] = (*bits & (1U << i)) != 0;
        }
    }
    // Each value is checked by itself: the pulse width lies nine bytes before the first invert
    // mask, so a short page can hold it without the masks.
    if (const auto width = ByteAt(page, PageByte(SetPulseWidth, GeneralPageTag))) {
        values.delaySelection = PulseWidthEntry(*width);
    }
    if (const auto start = ByteAt(page, PageByte(SetRotaryStart, GeneralPageTag))) {
        values.rotStartSelection = RotaryStartEntry(*start);
    }
    if (const auto pulse = ByteAt(page, PageByte(SetRotaryPulse, GeneralPageTag))) {
        values.rotaryPulse = RotaryPulseTicked(*pulse);
    }
    return values;
}

EncoderPageValues DecodeEncoderPage(std::span<const std::uint8_t> page) {
    EncoderPageValues values;
    if (KindOf(page) != PageKind::Encoder) {
        return values;
    }
    for (int encoder = 1; encoder <= EncoderCount; ++encoder) {
        // Encoder codes step by two, so modes lie in every second byte: encoder 3 has code 0x24,
        // four bytes after encoder 1.
        if (const auto mode = ByteAt(page, PageByte(SetEncoderMode(encoder), EncoderPageTag))) {
            values.modeSelection[static_cast<std::size_t>(encoder - 1)] = EncoderModeEntry(*mode);
        }
    }
    return values;
}

}  // namespace zaprix::protocol
