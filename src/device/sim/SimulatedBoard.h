#pragma once
// The board's side of the protocol, as the simulated platform's boards speak it.
// The board keeps its settings in a register file indexed by the setting's command
// byte: a setting write stores its value there, and a read-back page tagged P carries
// in byte k the register P + k - 2. That is the one layout rule of every page, so
// pages of any tag come out of the same registers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace zaprix::device::sim {

class SimulatedBoard {
public:
    SimulatedBoard();

    // The tags of the pages the board answers a read-back request with, in order;
    // read past the end, it starts again from the first.
    std::vector<std::uint8_t> pageOrder{0x40, 0x20, 0x60, 0x80, 0xA0, 0xC0, 0x00, 0x10};
    // When not empty, the read-back answers these reports instead, in order: pages
    // that no register file could give, such as two different general pages. A page
    // shorter than the feature report is answered short, with its own bytes only.
    std::vector<std::vector<std::uint8_t>> scriptedPages;

    // How many bytes of a feature report the board answers with, report ID included;
    // 0 for the whole report. A board that answers short leaves the rest of the
    // host's buffer as it was: filling it is the host's business.
    std::size_t answerLength = 0;
    // Feature transfers (sent or read) the board still answers; -1 for all of them.
    // At 0 it has stopped answering: every transfer fails, as after the system's
    // control timeout.
    int answersLeft = -1;

    // The verdict the self-diagnostic gives: 0 passed, n the failing input.
    std::uint8_t selfTestVerdict = 0;

    // Reports the board queues between two reads of the host when nothing is queued
    // by hand. The board reports continuously, so a read always finds some.
    int reportsPerRead = 3;

    [[nodiscard]] std::uint8_t Register(std::uint8_t command) const { return registers_[command]; }
    void SetRegister(std::uint8_t command, std::uint8_t value) { registers_[command] = value; }

    // Settings by their meaning, on the same registers.
    [[nodiscard]] std::uint8_t EncoderMode(int encoder) const;  // encoder 1..16
    void SetEncoderMode(int encoder, std::uint8_t mode);
    [[nodiscard]] bool Inverted(int input) const;  // input 1..32
    void SetInverted(int input, bool inverted);

    // Button states: button 1..128.
    [[nodiscard]] bool Pressed(int button) const;
    void SetPressed(int button, bool pressed);
    void SetButtonBytes(const std::array<std::uint8_t, 16>& bytes) { buttons_ = bytes; }
    [[nodiscard]] const std::array<std::uint8_t, 16>& ButtonBytes() const { return buttons_; }

    // Queues one read's worth of bytes exactly as given, ahead of the continuous
    // reports: the next read delivers them instead.
    void QueueRead(std::vector<std::uint8_t> bytes) { queuedReads_.push_back(std::move(bytes)); }

    // The host's transfers. `report` is the whole buffer the host passed.
    bool SetFeature(std::span<const std::uint8_t> report);
    // Gives the bytes answered from the start of `report`, 0 for no answer.
    std::size_t GetFeature(std::span<std::uint8_t> report);
    // Fills `buffer` with queued input reports of `reportLength` bytes each; returns
    // the bytes delivered, 0 when nothing is queued.
    std::size_t ReadInput(std::span<std::uint8_t> buffer, std::size_t reportLength);

    // What the board has been sent, for tests that look at the board's side.
    [[nodiscard]] int SettingWrites() const { return settingWrites_; }
    [[nodiscard]] int ReadBackRequests() const { return readBackRequests_; }
    [[nodiscard]] int SelfTests() const { return selfTests_; }

private:
    void FillPage(std::uint8_t tag);
    bool Answers();  // counts one feature transfer against answersLeft

    std::array<std::uint8_t, 256> registers_{};
    std::array<std::uint8_t, 16> buttons_{};
    // The feature report the board holds: what a read gets when no request came.
    std::vector<std::uint8_t> held_;
    bool readingBack_ = false;
    std::size_t nextPage_ = 0;
    std::deque<std::vector<std::uint8_t>> queuedReads_;
    int settingWrites_ = 0;
    int readBackRequests_ = 0;
    int selfTests_ = 0;
};

}  // namespace zaprix::device::sim
