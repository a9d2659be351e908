#pragma once
// The exchange with the open board: its identity and stored settings read in one
// load, one setting written, the invert bytes written, the self-diagnostic run. The
// window's settings panel and the command line both go through it; neither talks to
// the board itself.

#include "device/HidLink.h"
#include "device/HidPlatform.h"
#include "protocol/ReadBack.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zaprix::app {

struct BoardIdentity {
    // Code-page bytes; absent when the board did not answer the query.
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
    std::uint16_t versionNumber = 0;
    // The firmware version counts only when the board answered for its strings.
    bool versionKnown = false;
};

// What the read-back pages of one load carried. A field is absent when no page of its
// kind came or its byte lay beyond the board's page length; when several pages of a
// kind came, the last one's fields win, as they did on the panel.
struct StoredSettings {
    protocol::GeneralPageValues general;
    protocol::EncoderPageValues encoder;
    // The same fields as the board's bytes, by setting command (SetEncoderMode(n),
    // SetPulseWidth, SetInvertMaskFirst + j, SetRotaryPulse, SetRotaryStart).
    std::array<std::optional<std::uint8_t>, 256> bytes{};

    [[nodiscard]] std::optional<std::uint8_t> Byte(std::uint8_t command) const { return bytes[command]; }
};

struct BoardState {
    BoardIdentity identity;
    StoredSettings settings;
};

struct SelfTestOutcome {
    // False when the exchange gave no verdict: the request did not go out, the reply
    // did not come, or a report of one byte cannot hold one.
    bool answered = false;
    std::uint8_t reportId = 0;
    std::uint8_t verdict = 0;
};

class BoardSession {
public:
    BoardSession(device::HidPlatform& platform, device::HidLink& link);

    // The identity strings, then the read-back request and its eight pages. With no
    // board connected it asks nothing and gives an empty state.
    BoardState Load();
    [[nodiscard]] const BoardState& State() const { return state_; }

    // One setting write, the frame the window sends for it. False when nothing went
    // out (no board, a feature report too short for a write) or the board refused it.
    bool WriteSetting(std::uint8_t command, std::uint8_t value);

    // The invert bytes for the 32 boxes, as four writes in one frame: only the bytes
    // this load read back from the board, and the byte of the box that changed. A byte
    // whose general page never came would otherwise wipe the board's own inversions.
    // False when any write that was due did not go out.
    bool WriteInvert(const std::array<bool, 32>& ticked, int changedBox);
    // Which invert bytes are held from the board since the last load.
    [[nodiscard]] bool InvertByteKnown(int byte) const;

    // Request, then reply, on the feature handle; the verdict only when both went.
    SelfTestOutcome SelfTest();

private:
    void ApplyPage(std::span<const std::uint8_t> page);

    device::HidPlatform& platform_;
    device::HidLink& link_;
    BoardState state_;
    std::array<bool, 4> invertKnown_{};
};

}  // namespace zaprix::app
