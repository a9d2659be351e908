// The drain against a SOCK_SEQPACKET pair, which keeps message boundaries as hidraw
// keeps report boundaries, and hangs up as hidraw does when its device goes.

#include "device/linux/InputDrain.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace zaprix::device::linux_hid {
namespace {

using Bytes = std::vector<std::uint8_t>;

class InputDrainTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, fds_), 0); }
    void TearDown() override {
        if (fds_[0] >= 0) ::close(fds_[0]);
        if (fds_[1] >= 0) ::close(fds_[1]);
    }
    void Send(const Bytes& report) {
        ASSERT_EQ(::send(fds_[1], report.data(), report.size(), 0), static_cast<ssize_t>(report.size()));
    }
    void HangUp() {
        ::close(fds_[1]);
        fds_[1] = -1;
    }
    std::optional<std::size_t> Drain(std::size_t room, InputFormat format) {
        out.assign(room, 0xAA);
        return DrainInputReports(fds_[0], out, format);
    }
    int fds_[2] = {-1, -1};
    Bytes out;
};

// The board's report as hidraw gives it: 16 button bytes, no ID byte.
Bytes Buttons(std::uint8_t first) {
    Bytes report(16, 0);
    report[0] = first;
    return report;
}

TEST_F(InputDrainTest, UnnumberedReportsGetIdByteAndComeBackToBack) {
    Send(Buttons(0x01));
    Send(Buttons(0x02));
    const auto laid = Drain(1000, {17, false});
    ASSERT_EQ(laid, 34u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0x01);
    EXPECT_EQ(out[17], 0);
    EXPECT_EQ(out[18], 0x02);
    EXPECT_EQ(out[34], 0xAA);  // nothing written past the reports
}

TEST_F(InputDrainTest, NumberedReportsKeepTheirOwnIdByte) {
    Send({0x03, 0x11, 0x22});
    ASSERT_EQ(Drain(100, {3, true}), 3u);
    EXPECT_EQ((Bytes{out[0], out[1], out[2]}), (Bytes{0x03, 0x11, 0x22}));
}

TEST_F(InputDrainTest, ShortReportPaddedLongReportCut) {
    Send({0x07});                    // shorter than the descriptor says
    Send({0x01, 0x02, 0x03, 0x04});  // longer
    ASSERT_EQ(Drain(100, {3, false}), 6u);
    EXPECT_EQ((Bytes(out.begin(), out.begin() + 6)), (Bytes{0, 0x07, 0, 0, 0x01, 0x02}));
}

TEST_F(InputDrainTest, NothingQueuedIsNoResult) { EXPECT_FALSE(Drain(1000, {17, false}).has_value()); }

TEST_F(InputDrainTest, HangUpIsNoResultEvenWithReportsLeft) {
    Send(Buttons(0x01));
    HangUp();
    EXPECT_FALSE(Drain(1000, {17, false}).has_value());
}

TEST_F(InputDrainTest, RoomForNoWholeReportIsNoResult) {
    Send(Buttons(0x01));
    EXPECT_FALSE(Drain(16, {17, false}).has_value());
}

// 60 reports queued, 58 fit in 1000 bytes: the 58 newest come, in order, and the
// queue is empty afterwards.
TEST_F(InputDrainTest, MoreThanFitGivesTheNewestAndEmptiesTheQueue) {
    for (int i = 0; i < 60; ++i) Send(Buttons(static_cast<std::uint8_t>(i)));
    ASSERT_EQ(Drain(1000, {17, false}), 58u * 17u);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[57 * 17 + 1], 59);
    EXPECT_FALSE(Drain(1000, {17, false}).has_value());
}

// A quiet device is still there; a hung-up one is gone. Reports that can never fit
// the room are drained and dropped, so they neither pile up nor hide a hang-up.
TEST_F(InputDrainTest, HowTheDrainEndedTellsQuietFromGone) {
    struct Case {
        const char* name;
        int reports;
        bool hangUp;
        std::size_t room;
        DrainEnd end;
    };
    const Case cases[] = {
        {"reports delivered", 2, false, 1000, DrainEnd::Delivered},
        {"nothing queued", 0, false, 1000, DrainEnd::NothingQueued},
        {"no room for a whole report", 3, false, 16, DrainEnd::NothingQueued},
        {"hung up", 0, true, 1000, DrainEnd::Gone},
        {"hung up with reports left", 2, true, 1000, DrainEnd::Gone},
        {"hung up, no room", 2, true, 16, DrainEnd::Gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (int r = 0; r < c.reports; ++r) Send(Buttons(static_cast<std::uint8_t>(r + 1)));
        if (c.hangUp) HangUp();
        out.assign(c.room, 0xAA);
        DrainEnd end = DrainEnd::Delivered;
        const auto laid = DrainInputReports(fds_[0], out, {17, false}, &end);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(laid.has_value(), c.end == DrainEnd::Delivered);
        if (c.end == DrainEnd::NothingQueued && c.reports > 0) {
            EXPECT_EQ(::recv(fds_[0], out.data(), out.size(), MSG_DONTWAIT), -1) << "reports left queued";
        }
    }
}

TEST(InputDrain, BadArgumentsAreNoResult) {
    std::array<std::uint8_t, 32> buffer{};
    EXPECT_FALSE(DrainInputReports(-1, buffer, {17, false}).has_value());
    EXPECT_FALSE(DrainInputReports(0, buffer, {0, false}).has_value());
}

}  // namespace
}  // namespace zaprix::device::linux_hid
