/*
 * Plays a HID board towards the kernel through /dev/uhid, with the simulated model deciding what
 * the board says. The constructor opens the descriptor and starts one service thread, which lives
 * until the destructor, so a board can be created and destroyed many times over the same
 * descriptor. Requests come in through Serve and HandleEvent, which answers them from the model,
 * while SendButtons pushes input reports between them. The mutex covers the model and the writes
 * to the descriptor; the counters and flags are atomics, so tests read them without it.
 */
#include "UhidBoard.h"

#include "../BoardDescriptor.h"

#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>

namespace zaprix::vmtest {

namespace {

constexpr std::size_t FeatureLength = 65;  // the ID byte and 64 bytes, as the host sees it
constexpr int ReportIntervalMs = 5;
constexpr std::uint16_t BusUsb = 0x03;

}  // namespace

// When the open fails no thread starts and fd_ stays negative, which Create and Destroy check
// before doing anything.
UhidBoard::UhidBoard(UhidIdentity identity) : identity_(std::move(identity)) {
    fd_ = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        std::perror("uhid board: /dev/uhid");
        return;
    }
    thread_ = std::thread([this] { Serve(); });
}

// The order matters: the thread must be joined before the descriptor it polls is closed. It
// notices stop_ after at most one poll timeout, once any event in hand is done.
UhidBoard::~UhidBoard() {
    Destroy();
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
}

bool UhidBoard::Write(const void* event, std::size_t size) {
    const ssize_t n = ::write(fd_, event, size);
    return n == static_cast<ssize_t>(size);
}

bool UhidBoard::Create() {
    if (fd_ < 0) return false;
    std::lock_guard lock(mutex_);
    // A second Create on a live board succeeds without sending another UHID_CREATE2.
    if (created_) return true;
    uhid_event event{};
    event.type = UHID_CREATE2;
    auto& req = event.u.create2;
    std::snprintf(reinterpret_cast<char*>(req.name), sizeof req.name, "%s", identity_.name.c_str());
    std::snprintf(reinterpret_cast<char*>(req.uniq), sizeof req.uniq, "%s", identity_.serial.c_str());
    std::snprintf(reinterpret_cast<char*>(req.phys), sizeof req.phys, "zaprix-vm/%s", identity_.serial.c_str());
    req.rd_size = test::BoardReportDescriptor.size();
    std::memcpy(req.rd_data, test::BoardReportDescriptor.data(), test::BoardReportDescriptor.size());
    req.bus = BusUsb;
    req.vendor = identity_.vendor;
    req.product = identity_.product;
    req.version = identity_.version;
    // Both times are set before the write, because the kernel may start asking as soon as it has
    // the event and the service thread would then record the first request.
    firstRequestAt_ = 0;
    createdAt_ = std::chrono::steady_clock::now().time_since_epoch().count();
    if (!Write(&event, sizeof event)) {
        std::perror("uhid board: create");
        return false;
    }
    created_ = true;
    return true;
}

namespace {
std::optional<std::chrono::steady_clock::time_point> TimeOf(std::chrono::steady_clock::rep ticks) {
    if (ticks == 0) return std::nullopt;
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks));
}
}  // namespace

std::optional<std::chrono::steady_clock::time_point> UhidBoard::CreatedAt() const { return TimeOf(createdAt_); }
std::optional<std::chrono::steady_clock::time_point> UhidBoard::FirstFeatureRequestAt() const {
    return TimeOf(firstRequestAt_);
}

void UhidBoard::Destroy() {
    if (fd_ < 0) return;
    std::lock_guard lock(mutex_);
    if (!created_) return;
    uhid_event event{};
    event.type = UHID_DESTROY;
    (void)Write(&event, sizeof event);
    created_ = false;
    // Cleared here rather than left to UHID_STOP, so a later Create sends no input before its own
    // UHID_START.
    started_ = false;
}

// The mutex is not recursive: f must not call Create, Destroy or WithModel on the same board, or
// it deadlocks.
void UhidBoard::WithModel(const std::function<void(device::sim::SimulatedBoard&)>& f) {
    std::lock_guard lock(mutex_);
    f(model_);
}

void UhidBoard::SendButtons() {
    std::lock_guard lock(mutex_);
    if (!created_ || !started_ || !reporting_) return;
    uhid_event event{};
    event.type = UHID_INPUT2;
    // Unnumbered: the report is the 16 button bytes alone. The kernel drops a report
    // shorter than the descriptor's, so it is sent whole.
    const auto& buttons = model_.ButtonBytes();
    event.u.input2.size = static_cast<std::uint16_t>(buttons.size());
    std::copy(buttons.begin(), buttons.end(), event.u.input2.data);
    if (Write(&event, sizeof event)) ++inputsSent_;
}

void UhidBoard::HandleEvent() {
    uhid_event event{};
    const ssize_t n = ::read(fd_, &event, sizeof event);
    if (n <= 0) return;
    if (event.type == UHID_GET_REPORT || event.type == UHID_SET_REPORT) {
        ++featureRequests_;
        // The exchange succeeds only while the stored value is 0, so later requests leave the
        // first one's time alone until Create resets it.
        std::chrono::steady_clock::rep none = 0;
        (void)firstRequestAt_.compare_exchange_strong(none, std::chrono::steady_clock::now().time_since_epoch().count());
        // With 2 set, two requests are answered (2 to 1, 1 to 0) and the third is dropped here; it
        // was still counted above. A negative value is never decremented, so it answers without
        // limit.
        int left = answersLeft_.load();
        if (left == 0) return;  // silent: the kernel times the request out
        if (left > 0) answersLeft_ = left - 1;
    }
    switch (event.type) {
    case UHID_START: started_ = true; break;
    case UHID_STOP: started_ = false; break;
    case UHID_GET_REPORT: {
        const std::uint32_t id = event.u.get_report.id;
        const bool feature = event.u.get_report.rtype == UHID_FEATURE_REPORT && event.u.get_report.rnum == 0;
        uhid_event reply{};
        reply.type = UHID_GET_REPORT_REPLY;
        // The kernel matches a reply to its waiting request by this id.
        reply.u.get_report_reply.id = id;
        std::lock_guard lock(mutex_);
        std::array<std::uint8_t, FeatureLength> page{};  // byte 0: report ID 0
        const std::size_t answered = feature ? model_.GetFeature(page) : 0;
        if (answered != 0) {
            // The reply carries the ID byte and the data: hidraw hands it on as is.
            reply.u.get_report_reply.err = 0;
            reply.u.get_report_reply.size = static_cast<std::uint16_t>(answered);
            std::copy_n(page.begin(), answered, reply.u.get_report_reply.data);
        } else {
            // A refusal is still a reply, so the caller fails at once instead of waiting for the
            // timeout.
            reply.u.get_report_reply.err = EIO;
        }
        (void)Write(&reply, sizeof reply);
        break;
    }
    case UHID_SET_REPORT: {
        const auto& req = event.u.set_report;
        uhid_event reply{};
        reply.type = UHID_SET_REPORT_REPLY;
        reply.u.set_report_reply.id = req.id;
        std::lock_guard lock(mutex_);
        // hidraw passes the host's whole buffer, report-ID byte included.
        const std::size_t size = std::min<std::size_t>(req.size, sizeof req.data);
        const bool ok = req.rtype == UHID_FEATURE_REPORT &&
                        model_.SetFeature(std::span<const std::uint8_t>(req.data, size));
        reply.u.set_report_reply.err = ok ? 0 : EIO;
        (void)Write(&reply, sizeof reply);
        break;
    }
    case UHID_OPEN: ++opens_; break;
    case UHID_CLOSE: ++closes_; break;
    default: break;  // output: nothing the board answers
    }
}

// Each pass handles at most one event and then checks the clock, so a run of requests cannot hold
// the input reports back.
void UhidBoard::Serve() {
    auto next = std::chrono::steady_clock::now();
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, ReportIntervalMs);
        if (ready > 0 && (p.revents & POLLIN) != 0) HandleEvent();
        const auto now = std::chrono::steady_clock::now();
        if (now >= next) {
            SendButtons();
            // Counted from now, not from the missed due time: a report due at 10 ms but sent at 12
            // is followed by one due at 17, with no burst to catch up.
            next = now + std::chrono::milliseconds(ReportIntervalMs);
        }
    }
}

}  // namespace zaprix::vmtest
