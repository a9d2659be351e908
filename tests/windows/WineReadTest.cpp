// The input read on the overlapped handle. Wine's virtual devices never send a
// report, so every read there is left pending by the system: exactly the read the
// application takes for a lost link before it closes the handle and reuses the
// buffer. Such a read must have ended, without touching the caller's buffer or
// record, by the time ReadFile returns.

#include "WineHid.h"
#include "device/windows/WindowsPlatform.h"

#include "device/windows/SystemHeaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zaprix::test {
namespace {

using namespace zaprix::device;

constexpr std::uint8_t Canary = 0xA5;

class WineRead : public testing::Test {
protected:
    void SetUp() override {
        if (!RunningUnderWine()) GTEST_SKIP() << "needs Wine's virtual HID devices";
        paths_ = HidDevicePaths(platform_);
        ASSERT_FALSE(paths_.empty());
    }

    win::WindowsPlatform platform_;
    std::vector<std::string> paths_;
};

TEST_F(WineRead, PendingReadEndsBeforeReadFileReturns) {
    const Handle readHandle = OpenDevice(platform_, paths_.front(), FileFlags::Overlapped);
    ASSERT_NE(readHandle, InvalidHandle);
    // The record as the read channel sets it up: its own event, manual reset and
    // signalled, which the system would reset while a read on it is in flight.
    OverlappedRecord overlapped;
    overlapped.hEvent = platform_.CreateEventA(nullptr, true, true, "");
    ASSERT_NE(overlapped.hEvent, InvalidHandle);
    // Every overlapped I/O on the handle posts a packet to this port when it ends,
    // whoever issued it and with whatever record: a read still in flight has not.
    const HANDLE port = ::CreateIoCompletionPort(reinterpret_cast<HANDLE>(readHandle), nullptr, 0, 1);
    ASSERT_NE(port, nullptr);

    // Twice on the same handle, as on two poll ticks: the first read must not be in
    // the way of the second.
    for (int tick = 0; tick < 2; ++tick) {
        SCOPED_TRACE(tick);
        std::vector<std::uint8_t> buffer(1001, Canary);
        buffer[0] = 0;
        const auto before = buffer;
        std::uint32_t bytesRead = 123;
        EXPECT_EQ(platform_.ReadFile(readHandle, buffer.data(), 1000, &bytesRead, &overlapped), 0);
        EXPECT_EQ(bytesRead, 0u);
        EXPECT_EQ(buffer, before);
        // Nothing queued on a device that is still there: no lost link.
        EXPECT_EQ(platform_.GetLastError(), ErrorCode::IoPending);
        // A record handed to the system as the read's own OVERLAPPED (it has that
        // layout) would still say pending, with its event reset.
        EXPECT_NE(overlapped.Internal, static_cast<std::uintptr_t>(STATUS_PENDING));
        EXPECT_EQ(::WaitForSingleObject(reinterpret_cast<HANDLE>(overlapped.hEvent), 0), WAIT_OBJECT_0);

        DWORD transferred = 0;
        ULONG_PTR key = 0;
        OVERLAPPED* ended = nullptr;
        (void)::GetQueuedCompletionStatus(port, &transferred, &key, &ended, 0);
        EXPECT_NE(ended, nullptr) << "the read is still in flight";
        EXPECT_EQ(transferred, 0u);
        ended = nullptr;
        (void)::GetQueuedCompletionStatus(port, &transferred, &key, &ended, 0);
        EXPECT_EQ(ended, nullptr) << "more than one read was issued";
    }

    EXPECT_NE(platform_.CloseHandle(readHandle), 0);
    EXPECT_FALSE(SystemHandleIsOpen(readHandle));
    EXPECT_NE(platform_.CloseHandle(overlapped.hEvent), 0);
    ::CloseHandle(port);
}

// A read too small for one input report is refused by the HID class driver on every
// try, whatever is queued: the device is still there and its reports never fit, which
// is a quiet device, not a lost one.
TEST_F(WineRead, AReadTooSmallForAReportIsAQuietDevice) {
    const Handle readHandle = OpenDevice(platform_, paths_.front(), FileFlags::Overlapped);
    ASSERT_NE(readHandle, InvalidHandle);
    std::vector<std::uint8_t> buffer(8, Canary);
    const auto before = buffer;
    std::uint32_t bytesRead = 0;
    OverlappedRecord overlapped;
    EXPECT_EQ(platform_.ReadFile(readHandle, buffer.data(), 1, &bytesRead, &overlapped), 0);
    EXPECT_EQ(platform_.GetLastError(), ErrorCode::IoPending);
    EXPECT_EQ(buffer, before);
    EXPECT_NE(platform_.CloseHandle(readHandle), 0);
}

// Without the overlapped flag the system would wait for a report that never comes:
// this test would hang (and time out) instead of failing.
TEST_F(WineRead, ReadOnTheFeatureHandleFailsAtOnce) {
    const Handle featureHandle = OpenDevice(platform_, paths_.front(), FileFlags::None);
    ASSERT_NE(featureHandle, InvalidHandle);
    std::vector<std::uint8_t> buffer(1001, Canary);
    const auto before = buffer;
    std::uint32_t bytesRead = 0;
    OverlappedRecord overlapped;
    EXPECT_EQ(platform_.ReadFile(featureHandle, buffer.data(), 1000, &bytesRead, &overlapped), 0);
    EXPECT_EQ(buffer, before);
    EXPECT_NE(platform_.GetLastError(), ErrorCode::IoPending);
    EXPECT_NE(platform_.CloseHandle(featureHandle), 0);
}

// Wine's devices never complete a read, so a pipe stands in for a board that sends
// reports: the backend opens and reads it like any other overlapped file.
class OverlappedRead : public testing::Test {
protected:
    // type: PIPE_TYPE_BYTE, or PIPE_TYPE_MESSAGE for a queue of whole reports.
    void Open(const std::string& kind, DWORD type) {
        const std::string name = "\\\\.\\pipe\\zaprix-windows-" + kind + "-" + std::to_string(::GetCurrentProcessId());
        board = ::CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, type | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
        ASSERT_NE(board, INVALID_HANDLE_VALUE);
        readHandle = OpenDevice(platform, name, FileFlags::Overlapped);
        ASSERT_NE(readHandle, InvalidHandle);
    }

    win::WindowsPlatform platform;
    HANDLE board = INVALID_HANDLE_VALUE;
    Handle readHandle = InvalidHandle;
};

// A read that found nothing must not take the report that comes after it; the next
// read does.
TEST_F(OverlappedRead, ReportAfterAFailedReadGoesToTheNextRead) {
    ASSERT_NO_FATAL_FAILURE(Open("test", PIPE_TYPE_BYTE));
    OverlappedRecord overlapped;

    std::vector<std::uint8_t> first(1001, Canary);
    const auto untouched = first;
    std::uint32_t bytesRead = 0;
    EXPECT_EQ(platform.ReadFile(readHandle, first.data(), 1000, &bytesRead, &overlapped), 0);
    EXPECT_EQ(platform.GetLastError(), ErrorCode::IoPending);

    std::vector<std::uint8_t> report(17);
    for (std::size_t i = 0; i < report.size(); ++i) report[i] = static_cast<std::uint8_t>(i * 7 + 1);
    DWORD written = 0;
    ASSERT_NE(::WriteFile(board, report.data(), static_cast<DWORD>(report.size()), &written, nullptr), FALSE);
    ASSERT_EQ(written, report.size());

    std::vector<std::uint8_t> second(1001, Canary);
    ASSERT_NE(platform.ReadFile(readHandle, second.data(), 1000, &bytesRead, &overlapped), 0);
    ASSERT_EQ(bytesRead, report.size());
    EXPECT_TRUE(std::equal(report.begin(), report.end(), second.begin()));
    EXPECT_TRUE(std::all_of(second.begin() + 17, second.end(), [](std::uint8_t b) { return b == Canary; }));
    EXPECT_EQ(first, untouched) << "the failed read took the report";

    EXPECT_NE(platform.CloseHandle(readHandle), 0);
    ::CloseHandle(board);
}

// A board that reports at every poll queues reports faster than a tick reads them,
// and the system hands a read the oldest one queued. A read takes every report queued
// and keeps the newest that fit, oldest first: the tick shows the buttons as they are
// now. A message pipe read a message at a time stands in for the queue.
TEST_F(OverlappedRead, AReadTakesEveryReportQueuedAndKeepsTheNewestThatFit) {
    ASSERT_NO_FATAL_FAILURE(Open("queue", PIPE_TYPE_MESSAGE));
    DWORD mode = PIPE_READMODE_MESSAGE;
    ASSERT_NE(::SetNamedPipeHandleState(reinterpret_cast<HANDLE>(readHandle), &mode, nullptr, nullptr), FALSE);
    const auto queue = [&](int count) {
        for (int k = 0; k < count; ++k) {
            std::vector<std::uint8_t> report(17, 0);
            report[1] = static_cast<std::uint8_t>(k + 1);
            DWORD written = 0;
            ASSERT_NE(::WriteFile(board, report.data(), static_cast<DWORD>(report.size()), &written, nullptr), FALSE);
        }
    };
    const auto numbers = [](const std::vector<std::uint8_t>& read, std::uint32_t length) {
        std::vector<int> seen;
        for (std::uint32_t at = 0; at + 17 <= length; at += 17) seen.push_back(read[at + 1]);
        return seen;
    };
    OverlappedRecord overlapped;
    std::uint32_t bytesRead = 0;

    queue(40);
    std::vector<std::uint8_t> all(1000, Canary);
    ASSERT_NE(platform.ReadFile(readHandle, all.data(), 1000, &bytesRead, &overlapped), 0);
    std::vector<int> expected(40);
    for (int k = 0; k < 40; ++k) expected[static_cast<std::size_t>(k)] = k + 1;
    EXPECT_EQ(bytesRead, 40u * 17u);
    EXPECT_EQ(numbers(all, bytesRead), expected);
    EXPECT_EQ(overlapped.InternalHigh, bytesRead);

    queue(40);
    std::vector<std::uint8_t> five(100, Canary);
    ASSERT_NE(platform.ReadFile(readHandle, five.data(), 100, &bytesRead, &overlapped), 0);
    EXPECT_EQ(bytesRead, 5u * 17u);
    EXPECT_EQ(numbers(five, bytesRead), (std::vector<int>{36, 37, 38, 39, 40}));
    EXPECT_EQ(five[85], Canary);

    EXPECT_EQ(platform.ReadFile(readHandle, five.data(), 100, &bytesRead, &overlapped), 0) << "reports were left";
    EXPECT_EQ(platform.GetLastError(), ErrorCode::IoPending);
    EXPECT_NE(platform.CloseHandle(readHandle), 0);
    ::CloseHandle(board);
}

// Quiet is not gone: a read that finds nothing keeps saying so for as long as the
// other end is there, and the first read after it went away fails with the system's
// own error instead (a pipe's end is broken where a HID device is not connected).
TEST_F(OverlappedRead, AQuietEndIsPendingAndAGoneOneIsNot) {
    ASSERT_NO_FATAL_FAILURE(Open("quiet", PIPE_TYPE_BYTE));
    OverlappedRecord overlapped;
    std::vector<std::uint8_t> buffer(1001, 0);
    std::uint32_t bytesRead = 0;
    for (int tick = 0; tick < 20; ++tick) {
        ASSERT_EQ(platform.ReadFile(readHandle, buffer.data(), 1000, &bytesRead, &overlapped), 0);
        ASSERT_EQ(platform.GetLastError(), ErrorCode::IoPending) << "tick " << tick;
    }

    ::CloseHandle(board);
    EXPECT_EQ(platform.ReadFile(readHandle, buffer.data(), 1000, &bytesRead, &overlapped), 0);
    EXPECT_NE(platform.GetLastError(), ErrorCode::IoPending);
    EXPECT_EQ(platform.GetLastError(), static_cast<std::uint32_t>(ERROR_BROKEN_PIPE));
    EXPECT_NE(platform.CloseHandle(readHandle), 0);
}

}  // namespace
}  // namespace zaprix::test
