#pragma once
// The exchange with the open board: its identity and stored settings read in one
// load, one setting written, the invert bytes written, the self-diagnostic run. The
// window's settings panel and the command line both go through it; neither talks to
// the board itself.

#include "device/BoardLock.h"
#include "device/HidLink.h"
#include "device/HidPlatform.h"
#include "protocol/ReadBack.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace zaprix::app {

struct BoardIdentity {
    // UTF-8, whole; absent when the board did not answer the query.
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

// How a load ended. Only a complete load says what the board holds: one that ended
// early has seen some pages and not others, and a field it lacks says nothing of the
// board. A complete load can still lack a kind of page: older firmware never sends it.
enum class LoadEnd {
    NoBoard,      // nothing is open; nothing was asked
    Complete,     // the request and all eight page reads went
    Failed,       // an exchange of the read-back failed: failedExchange says which
    Interrupted,  // the stop check asked to stop between two exchanges
};

// The read-back's exchanges in their order: the request, then page reads 1 to 8.
inline constexpr int ReadBackRequestExchange = 0;

struct LoadOutcome {
    LoadEnd end = LoadEnd::NoBoard;
    // The exchange the load ended at (failed, or the next one due when interrupted).
    int exchange = ReadBackRequestExchange;
    // The system's code and words for the failure, as the platform gave them.
    std::uint32_t error = 0;
    std::string errorText;
    // Which kinds of page came in the pages read.
    bool generalPageSent = false;
    bool encoderPageSent = false;

    [[nodiscard]] bool Complete() const { return end == LoadEnd::Complete; }
    // "the read-back request", "page 3 of 8 of the read-back"
    [[nodiscard]] std::string ExchangeName() const;
};

struct BoardState {
    BoardIdentity identity;
    StoredSettings settings;
    LoadOutcome outcome;
};

// How a write ended.
enum class WriteEnd {
    Written,
    NotSent,  // nothing went out: no board, or a feature report too short for a write
    Failed,   // the platform call failed: error and errorText say why
    Unknown,  // the board's other bits of the byte are not known, and reading them failed
};

struct [[nodiscard]] WriteOutcome {
    WriteEnd end = WriteEnd::NotSent;
    std::uint32_t error = 0;
    std::string errorText;
    // The board's settings were read again first, because another program of ours had
    // written to the board since this session last read it: State() holds them now.
    bool reloaded = false;
    // When reading the board first failed, how that load ended.
    LoadOutcome reload;

    [[nodiscard]] bool Written() const { return end == WriteEnd::Written; }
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
    // Without locks the session is alone on the board: nothing is shared with another
    // program of ours.
    BoardSession(device::HidPlatform& platform, device::HidLink& link, device::BoardLocks* locks = nullptr);

    // Asked before every exchange of a load; true stops the load there.
    void SetStopCheck(std::function<bool()> stopRequested) { stopRequested_ = std::move(stopRequested); }

    // The identity strings, then the read-back request and its eight pages. With no
    // board connected it asks nothing and gives an empty state.
    [[nodiscard]] BoardState Load();
    [[nodiscard]] const BoardState& State() const { return state_; }

    // One setting write, the frame the window sends for it.
    WriteOutcome WriteSetting(std::uint8_t command, std::uint8_t value);

    // One invert box (0..31) set or cleared. Its byte holds seven other inputs: the
    // byte goes out only from the board's own bits, read in the last load or, when that
    // load did not carry the byte or another program of ours wrote since, in a load
    // made first. With all four bytes known, the four go out in one frame, each from
    // the board's bits with this box changed, as the window has always sent them.
    WriteOutcome WriteInvert(int box, bool inverted);
    // Which invert bytes are held from the board since the last load.
    [[nodiscard]] bool InvertByteKnown(int byte) const;

    // Request, then reply, on the feature handle; the verdict only when both went.
    [[nodiscard]] SelfTestOutcome SelfTest();

private:
    std::unique_ptr<device::BoardLocks::Held> TakeLock();
    void LoadUnderLock(device::BoardLocks::Held* held);
    WriteOutcome Send(std::uint8_t command, std::uint8_t value, std::span<std::uint8_t> frame);
    void CountWrite(device::BoardLocks::Held* held);
    void ApplyPage(std::span<const std::uint8_t> page);

    device::HidPlatform& platform_;
    device::HidLink& link_;
    device::BoardLocks* locks_;
    std::function<bool()> stopRequested_;
    BoardState state_;
    std::array<bool, 4> invertKnown_{};
    // The lock's count of writes when this session last read the board, and whether it
    // has seen every write since (its own only).
    std::uint64_t seenChanges_ = 0;
    bool seenAll_ = false;
};

}  // namespace zaprix::app
