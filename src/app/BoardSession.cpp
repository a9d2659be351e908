#include "app/BoardSession.h"

#include "device/BoardMatch.h"
#include "protocol/DeviceText.h"
#include "protocol/FeatureFrame.h"
#include "protocol/SelfTest.h"
#include "protocol/SettingValues.h"

#include <vector>

namespace zaprix::app {

namespace {

// The settings a page of each kind carries, by command.
constexpr std::array<std::uint8_t, 7> GeneralCommands{
    protocol::SetPulseWidth,          protocol::SetInvertMaskFirst,     protocol::SetInvertMaskFirst + 1,
    protocol::SetInvertMaskFirst + 2, protocol::SetInvertMaskFirst + 3, protocol::SetRotaryPulse,
    protocol::SetRotaryStart};

void KeepByte(StoredSettings& settings, std::span<const std::uint8_t> page, std::uint8_t tag, std::uint8_t command) {
    const std::size_t index = static_cast<std::size_t>(command - tag) + 2;
    if (index < page.size()) settings.bytes[command] = page[index];
}

}  // namespace

BoardSession::BoardSession(device::HidPlatform& platform, device::HidLink& link) : platform_(platform), link_(link) {}

BoardState BoardSession::Load() {
    state_ = BoardState{};
    invertKnown_.fill(false);
    if (!link_.Connected) return state_;

    // Each query is told the buffer holds 100 bytes, so the text ends by byte 100.
    // The buffer is cleared between the two, so a product string that comes without
    // its terminator is never completed from the manufacturer's.
    std::array<std::uint8_t, device::StringBufferSize> strings{};
    link_.LastResult =
        platform_.HidD_GetManufacturerString(link_.ReadHandle, strings.data(), device::StringQueryLength);
    if (link_.LastResult != 0) {
        state_.identity.manufacturer = protocol::DeviceText(strings);
        state_.identity.versionKnown = true;
    }
    state_.identity.versionNumber = link_.Attributes.VersionNumber;
    strings.fill(0);
    link_.LastResult = platform_.HidD_GetProductString(link_.ReadHandle, strings.data(), device::StringQueryLength);
    if (link_.LastResult != 0) state_.identity.product = protocol::DeviceText(strings);

    const std::uint16_t length = link_.Capabilities.FeatureReportByteLength;
    if (auto request = protocol::ReadSettingsRequestFrame(length)) {
        link_.LastResult = platform_.HidD_SetFeature(link_.FeatureHandle, request->data(), length);
        // A board that stopped answering holds the caller for the system's whole
        // control timeout on each exchange: the read-back ends at the first one that
        // fails.
        if (link_.LastResult == 0) return state_;
    }
    // One buffer for all eight reads, not cleared between them; the platform zeroes
    // what a short page did not carry.
    std::vector<std::uint8_t> page(length, 0);
    for (int read = 0; read < protocol::ReadBackPageReads; ++read) {
        if (!page.empty()) page[0] = 0;  // the report ID asked for
        link_.LastResult = platform_.HidD_GetFeature(link_.FeatureHandle, page.data(), length);
        if (link_.LastResult == 0) break;
        ApplyPage(page);
    }
    return state_;
}

void BoardSession::ApplyPage(std::span<const std::uint8_t> page) {
    StoredSettings& settings = state_.settings;
    switch (protocol::KindOf(page)) {
    case protocol::PageKind::General: {
        const protocol::GeneralPageValues values = protocol::DecodeGeneralPage(page);
        for (std::size_t box = 0; box < values.invert.size(); ++box) {
            if (!values.invert[box]) continue;
            settings.general.invert[box] = values.invert[box];
            invertKnown_[box / 8] = true;
        }
        if (values.delaySelection) settings.general.delaySelection = values.delaySelection;
        if (values.rotStartSelection) settings.general.rotStartSelection = values.rotStartSelection;
        if (values.rotaryPulse) settings.general.rotaryPulse = values.rotaryPulse;
        for (const std::uint8_t command : GeneralCommands) {
            KeepByte(settings, page, protocol::GeneralPageTag, command);
        }
        break;
    }
    case protocol::PageKind::Encoder: {
        const protocol::EncoderPageValues values = protocol::DecodeEncoderPage(page);
        for (std::size_t n = 0; n < values.modeSelection.size(); ++n) {
            if (values.modeSelection[n]) settings.encoder.modeSelection[n] = values.modeSelection[n];
        }
        for (int encoder = 1; encoder <= protocol::EncoderCount; ++encoder) {
            KeepByte(settings, page, protocol::EncoderPageTag, protocol::SetEncoderMode(encoder));
        }
        break;
    }
    case protocol::PageKind::Other: break;
    }
}

bool BoardSession::WriteSetting(std::uint8_t command, std::uint8_t value) {
    if (!link_.Connected) return false;
    const std::uint16_t length = link_.Capabilities.FeatureReportByteLength;
    // A board whose feature report cannot hold the four bytes of a write gets none.
    auto frame = protocol::SettingWrite(length, command, value);
    if (!frame) return false;
    link_.LastResult = platform_.HidD_SetFeature(link_.FeatureHandle, frame->data(), length);
    return link_.LastResult != 0;
}

bool BoardSession::WriteInvert(const std::array<bool, 32>& ticked, int changedBox) {
    if (!link_.Connected || changedBox < 0 || changedBox >= 32) return false;
    invertKnown_[static_cast<std::size_t>(changedBox / 8)] = true;
    const std::array<std::uint8_t, 4> bytes = protocol::InvertBytes(ticked);
    const std::uint16_t length = link_.Capabilities.FeatureReportByteLength;
    auto frame = protocol::SettingWrite(length, protocol::SetInvertMaskFirst, bytes[0]);
    if (!frame) return false;
    bool allWent = true;
    for (std::size_t j = 0; j < bytes.size(); ++j) {
        if (!invertKnown_[j]) continue;
        (*frame)[2] = static_cast<std::uint8_t>(protocol::SetInvertMaskFirst + j);
        (*frame)[3] = bytes[j];
        link_.LastResult = platform_.HidD_SetFeature(link_.FeatureHandle, frame->data(), length);
        allWent = allWent && link_.LastResult != 0;
    }
    return allWent;
}

bool BoardSession::InvertByteKnown(int byte) const {
    return byte >= 0 && byte < 4 && invertKnown_[static_cast<std::size_t>(byte)];
}

SelfTestOutcome BoardSession::SelfTest() {
    SelfTestOutcome outcome;
    if (!link_.Connected) return outcome;
    const std::uint16_t length = link_.Capabilities.FeatureReportByteLength;
    std::vector<std::uint8_t> request = protocol::SelfTestRequestFrame(length);
    std::vector<std::uint8_t> reply(protocol::SelfTestFrameSize(length), 0);

    link_.LastResult = platform_.HidD_SetFeature(link_.FeatureHandle, request.data(), length);
    const bool requestSent = link_.LastResult != 0;
    reply[0] = 0;
    // A request that failed is not followed by a read: a board that stopped answering
    // would hold the caller for a second timeout.
    if (requestSent) link_.LastResult = platform_.HidD_GetFeature(link_.FeatureHandle, reply.data(), length);

    // Without the request the board answers with whatever report it holds, a failed
    // read leaves the zeros that read as a pass, and a report of one byte has no
    // verdict: none of these counts as an answer.
    if (!requestSent || link_.LastResult == 0 || length < 2) return outcome;
    outcome.answered = true;
    outcome.reportId = reply[0];
    outcome.verdict = reply[1];
    return outcome;
}

}  // namespace zaprix::app
