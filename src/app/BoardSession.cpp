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

BoardSession::BoardSession(device::HidPlatform& platform, device::HidLink& link, device::BoardLocks* locks)
    : platform_(platform), link_(link), locks_(locks) {}

std::string LoadOutcome::ExchangeName() const {
    if (exchange == ReadBackRequestExchange) return "the read-back request";
    return "page " + std::to_string(exchange) + " of " + std::to_string(protocol::ReadBackPageReads) +
           " of the read-back";
}

std::unique_ptr<device::BoardLocks::Held> BoardSession::TakeLock() {
    if (locks_ == nullptr || link_.DevicePath.empty()) return nullptr;
    return locks_->Take(link_.DevicePath);
}

BoardState BoardSession::Load() {
    const auto held = link_.Connected ? TakeLock() : nullptr;
    LoadUnderLock(held.get());
    return state_;
}

void BoardSession::LoadUnderLock(device::BoardLocks::Held* held) {
    state_ = BoardState{};
    invertKnown_.fill(false);
    if (!link_.Connected) return;
    if (held != nullptr) {
        seenChanges_ = held->Changes();
        seenAll_ = true;
    }
    LoadOutcome& outcome = state_.outcome;
    const auto fail = [&](int exchange) {
        outcome.end = LoadEnd::Failed;
        outcome.exchange = exchange;
        outcome.error = platform_.GetLastError();
        outcome.errorText = platform_.LastErrorText();
    };
    const auto stopHere = [&](int exchange) {
        if (!stopRequested_ || !stopRequested_()) return false;
        outcome.end = LoadEnd::Interrupted;
        outcome.exchange = exchange;
        return true;
    };

    // The buffer is cleared between the two queries, so a product string that comes without
    // its terminator is never completed from the manufacturer's.
    std::array<std::uint8_t, device::StringBufferSize> strings{};
    if (platform_.HidD_GetManufacturerString(link_.ReadHandle, strings.data(), device::StringQueryLength) != 0) {
        state_.identity.manufacturer = protocol::DeviceText(strings);
        state_.identity.versionKnown = true;
    }
    state_.identity.versionNumber = link_.Attributes.VersionNumber;
    strings.fill(0);
    if (platform_.HidD_GetProductString(link_.ReadHandle, strings.data(), device::StringQueryLength) != 0) {
        state_.identity.product = protocol::DeviceText(strings);
    }

    const std::uint16_t length = link_.Capabilities.FeatureReportByteLength;
    if (auto request = protocol::ReadSettingsRequestFrame(length)) {
        if (stopHere(ReadBackRequestExchange)) return;
        // A board that stopped answering holds the caller for the system's whole
        // control timeout on each exchange: the read-back ends at the first one that
        // fails.
        if (platform_.HidD_SetFeature(link_.FeatureHandle, request->data(), length) == 0) {
            fail(ReadBackRequestExchange);
            return;
        }
    }
    // One buffer for all eight reads, not cleared between them; the platform zeroes
    // what a short page did not carry.
    std::vector<std::uint8_t> page(length, 0);
    for (int read = 1; read <= protocol::ReadBackPageReads; ++read) {
        if (stopHere(read)) return;
        if (!page.empty()) page[0] = 0;  // the report ID asked for
        if (platform_.HidD_GetFeature(link_.FeatureHandle, page.data(), length) == 0) {
            fail(read);
            return;
        }
        ApplyPage(page);
    }
    outcome.end = LoadEnd::Complete;
}

void BoardSession::ApplyPage(std::span<const std::uint8_t> page) {
    StoredSettings& settings = state_.settings;
    switch (protocol::KindOf(page)) {
    case protocol::PageKind::General: {
        state_.outcome.generalPageSent = true;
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
        state_.outcome.encoderPageSent = true;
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

WriteOutcome BoardSession::Send(std::uint8_t command, std::uint8_t value, std::span<std::uint8_t> frame) {
    frame[2] = command;
    frame[3] = value;
    WriteOutcome outcome;
    if (platform_.HidD_SetFeature(link_.FeatureHandle, frame.data(), static_cast<std::uint32_t>(frame.size())) != 0) {
        outcome.end = WriteEnd::Written;
    } else {
        outcome.end = WriteEnd::Failed;
        outcome.error = platform_.GetLastError();
        outcome.errorText = platform_.LastErrorText();
    }
    return outcome;
}

void BoardSession::CountWrite(device::BoardLocks::Held* held) {
    if (held == nullptr) return;
    // A write by another program since the last load leaves this session's copy of the
    // board stale until it loads again, whatever it writes itself.
    if (held->Changes() != seenChanges_) seenAll_ = false;
    held->CountChange();
    if (seenAll_) seenChanges_ = held->Changes();
}

WriteOutcome BoardSession::WriteSetting(std::uint8_t command, std::uint8_t value) {
    if (!link_.Connected) return {};
    const std::uint16_t length = link_.Capabilities.FeatureReportByteLength;
    // A board whose feature report cannot hold the four bytes of a write gets none.
    auto frame = protocol::SettingWrite(length, command, value);
    if (!frame) return {};
    const auto held = TakeLock();
    WriteOutcome outcome = Send(command, value, *frame);
    if (outcome.Written()) CountWrite(held.get());
    return outcome;
}

WriteOutcome BoardSession::WriteInvert(int box, bool inverted) {
    if (!link_.Connected || box < 0 || box >= protocol::InvertBoxes) return {};
    const std::uint16_t length = link_.Capabilities.FeatureReportByteLength;
    auto frame = protocol::SettingWrite(length, protocol::SetInvertMaskFirst, 0);
    if (!frame) return {};

    const auto held = TakeLock();
    const auto byte = static_cast<std::size_t>(box / 8);
    const bool stale = held != nullptr && (!seenAll_ || held->Changes() != seenChanges_);
    WriteOutcome outcome;
    if (stale || !invertKnown_[byte]) {
        // The byte's other seven inputs are the board's; never send them as zeros.
        LoadUnderLock(held.get());
        outcome.reloaded = true;
        if (!state_.outcome.Complete() || !invertKnown_[byte]) {
            outcome.end = WriteEnd::Unknown;
            outcome.reload = state_.outcome;
            return outcome;
        }
    }

    StoredSettings& settings = state_.settings;
    const auto command = [](std::size_t j) { return static_cast<std::uint8_t>(protocol::SetInvertMaskFirst + j); };
    const auto bit = static_cast<std::uint8_t>(1U << (box % 8));
    bool wrote = false;
    for (std::size_t j = 0; j < invertKnown_.size(); ++j) {
        if (!invertKnown_[j]) continue;
        std::uint8_t value = settings.Byte(command(j)).value_or(0);
        if (j == byte) value = inverted ? static_cast<std::uint8_t>(value | bit) : static_cast<std::uint8_t>(value & ~bit);
        WriteOutcome sent = Send(command(j), value, *frame);
        if (!sent.Written()) {
            // A board that stopped answering would hold the caller for each write left.
            if (wrote) CountWrite(held.get());
            sent.reloaded = outcome.reloaded;
            return sent;
        }
        wrote = true;
        if (j == byte) {
            settings.bytes[command(j)] = value;
            settings.general.invert[static_cast<std::size_t>(box)] = inverted;
        }
    }
    CountWrite(held.get());
    outcome.end = WriteEnd::Written;
    return outcome;
}

bool BoardSession::InvertByteKnown(int byte) const {
    return byte >= 0 && byte < 4 && invertKnown_[static_cast<std::size_t>(byte)];
}

SelfTestOutcome BoardSession::SelfTest() {
    SelfTestOutcome outcome;
    if (!link_.Connected) return outcome;
    const auto held = TakeLock();
    const std::uint16_t length = link_.Capabilities.FeatureReportByteLength;
    std::vector<std::uint8_t> request = protocol::SelfTestRequestFrame(length);
    std::vector<std::uint8_t> reply(protocol::SelfTestFrameSize(length), 0);

    const bool requestSent = platform_.HidD_SetFeature(link_.FeatureHandle, request.data(), length) != 0;
    reply[0] = 0;
    // A request that failed is not followed by a read: a board that stopped answering
    // would hold the caller for a second timeout.
    const bool replyRead =
        requestSent && platform_.HidD_GetFeature(link_.FeatureHandle, reply.data(), length) != 0;

    // Without the request the board answers with whatever report it holds, a failed
    // read leaves the zeros that read as a pass, and a report of one byte has no
    // verdict: none of these counts as an answer.
    if (!replyRead || length < 2) return outcome;
    outcome.answered = true;
    outcome.reportId = reply[0];
    outcome.verdict = reply[1];
    return outcome;
}

}  // namespace zaprix::app
