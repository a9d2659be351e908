#include "GadgetBoard.h"

#include "../BoardDescriptor.h"
#include "device/linux/HidString.h"

#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <linux/usb/gadgetfs.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace zaprix::vmtest {

namespace {

// The UDC dummy_hcd offers, and the mount point init gives gadgetfs.
constexpr char Ep0Path[] = "/dev/gadget/dummy_udc";
constexpr char GadgetDir[] = "/dev/gadget";
constexpr std::uint8_t EndpointAddress = 0x81;  // IN 1
constexpr std::uint16_t InputReportSize = 16;    // the 128 buttons, no report ID
constexpr std::size_t FeatureSize = 64;          // the data of the feature report, as on the wire
constexpr std::uint8_t ModelTagIndex = 42;

// HID class requests and descriptor types.
constexpr std::uint8_t HidGetReport = 0x01;
constexpr std::uint8_t HidSetReport = 0x09;
constexpr std::uint8_t HidSetIdle = 0x0A;
constexpr std::uint8_t HidDescriptorType = 0x21;
constexpr std::uint8_t ReportDescriptorType = 0x22;
constexpr std::uint8_t FeatureReportType = 3;

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The interrupt IN endpoint's bInterval, as the descriptors below give it.
constexpr auto PollInterval = std::chrono::milliseconds(4);

// Configuration 1: one HID interface with its HID descriptor and the interrupt IN
// endpoint. bInterval counts frames at full speed and 2^(n-1) microframes at high
// speed: 4 ms at both.
std::vector<std::uint8_t> Configuration(bool highSpeed) {
    std::vector<std::uint8_t> c = {9, USB_DT_CONFIG, 0, 0, 1, 1, 0, USB_CONFIG_ATT_ONE, 50};
    const std::vector<std::uint8_t> interface = {9, USB_DT_INTERFACE, 0, 0, 1, USB_CLASS_HID, 0, 0, 0};
    c.insert(c.end(), interface.begin(), interface.end());
    c.insert(c.end(), {9, HidDescriptorType, 0x11, 0x01, 0, 1, ReportDescriptorType});
    Put16(c, static_cast<std::uint16_t>(test::BoardReportDescriptor.size()));
    c.insert(c.end(), {7, USB_DT_ENDPOINT, EndpointAddress, USB_ENDPOINT_XFER_INT});
    Put16(c, 64);
    c.push_back(highSpeed ? 6 : 4);
    c[2] = static_cast<std::uint8_t>(c.size());
    return c;
}

std::vector<std::uint8_t> Endpoint(bool highSpeed) {
    const std::vector<std::uint8_t> c = Configuration(highSpeed);
    return {c.end() - 7, c.end()};
}

// The string as the board holds it, UTF-16LE, from the identity's UTF-8.
std::vector<std::uint8_t> StringDescriptor(const std::string& text) {
    std::vector<std::uint8_t> d = {0, USB_DT_STRING};
    for (const char16_t unit : device::linux_hid::Utf8ToUtf16(text)) Put16(d, unit);
    d[0] = static_cast<std::uint8_t>(d.size());
    return d;
}

// The input thread blocks in a write until the host polls; this signal, sent to that
// thread alone, breaks the write when the board stops.
void Interrupted(int) {}
// Whether the host still has a device on dummy_hcd's bus (its root hub's port 1).
bool DeviceOnDummyBus() {
    const std::filesystem::path controller = "/sys/devices/platform/dummy_hcd.0";
    std::error_code error;
    for (const auto& bus : std::filesystem::directory_iterator(controller, error)) {
        const std::string name = bus.path().filename().string();
        if (name.rfind("usb", 0) != 0) continue;
        if (std::filesystem::exists(bus.path() / (name.substr(3) + "-1"))) return true;
    }
    return false;
}

void InstallInterruptHandler() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = Interrupted;  // no SA_RESTART: the write returns EINTR
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGUSR1, &action, nullptr) == 0;
    }();
    (void)installed;
}

}  // namespace

GadgetBoard::GadgetBoard(GadgetIdentity identity, InputReports reports)
    : identity_(std::move(identity)), reports_(reports) {
    InstallInterruptHandler();
}

GadgetBoard::~GadgetBoard() { Unplug(); }

bool GadgetBoard::Plug() {
    if (ep0_ >= 0) return true;
    ep0_ = ::open(Ep0Path, O_RDWR | O_CLOEXEC);
    if (ep0_ < 0) {
        std::perror("gadget board: /dev/gadget/dummy_udc");
        return false;
    }
    // The descriptors in gadgetfs's order: tag 0, full-speed configuration, high-speed
    // configuration, device descriptor. gadgetfs answers the device and configuration
    // requests from them; the strings and the HID requests come to ServeEp0.
    std::vector<std::uint8_t> init = {0, 0, 0, 0};
    for (const bool hs : {false, true}) {
        const auto c = Configuration(hs);
        init.insert(init.end(), c.begin(), c.end());
    }
    init.insert(init.end(), {18, USB_DT_DEVICE});
    Put16(init, 0x0200);
    init.insert(init.end(), {0, 0, 0, 64});
    Put16(init, identity_.vendor);
    Put16(init, identity_.productId);
    Put16(init, identity_.firmware);
    init.insert(init.end(), {1, 2, 3, 1});
    if (::write(ep0_, init.data(), init.size()) != static_cast<ssize_t>(init.size())) {
        std::perror("gadget board: descriptors");
        ::close(ep0_);
        ep0_ = -1;
        return false;
    }
    stopEp0_ = false;
    ep0Thread_ = std::thread([this] { ServeEp0(); });
    return true;
}

void GadgetBoard::Unplug() {
    if (ep0_ < 0) return;
    stopEp0_ = true;
    if (ep0Thread_.joinable()) ep0Thread_.join();
    StopInput();
    ::close(ep0_);  // the gadget is unregistered: the host sees a disconnect
    ep0_ = -1;
    // usbcore removes the device a moment later, its hidraw node first: a next board
    // or a scan must not find this one half gone.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (DeviceOnDummyBus() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void GadgetBoard::SetAnswering(bool answering) {
    answering_ = answering;
    if (answering || ep0_ < 0) return;
    while (!parked_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void GadgetBoard::WithModel(const std::function<void(device::sim::SimulatedBoard&)>& f) {
    {
        std::lock_guard lock(mutex_);
        f(model_);
    }
    changed_.notify_all();
}

void GadgetBoard::ServeEp0() {
    // The host gives each control request 5 s, but usbcore's enumeration and usbhid's
    // probe send them back to back: a reader that loses the CPU to the emulated guest's
    // other threads misses one now and then, so it runs at real-time priority.
    sched_param param{};
    param.sched_priority = 10;
    (void)::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param);

    std::array<usb_gadgetfs_event, 5> events{};
    while (!stopEp0_) {
        if (!answering_) {
            parked_ = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        parked_ = false;
        pollfd p{ep0_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::read(ep0_, events.data(), sizeof events);
        if (n < 0) {
            // EIDRM: the host gave up on a request and sent the next one.
            if (errno != EINTR && errno != EAGAIN && errno != EIDRM) Fault("event read");
            continue;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(n) / sizeof events[0]; ++i) {
            switch (events[i].type) {
            case GADGETFS_SETUP: HandleSetup(&events[i].u.setup); break;
            case GADGETFS_DISCONNECT:
                StopInput();
                break;
            default: break;  // connect, suspend: nothing to do
            }
        }
    }
}

void GadgetBoard::Fault(const char* step) {
    // Said where it happens: the log of a failed run tells which request was lost.
    std::fprintf(stderr, "gadget board: ep0 %s failed: %s\n", step, std::strerror(errno));
    ++ep0Faults_;
}

void GadgetBoard::ReplyIn(const void* data, std::size_t size, std::uint16_t wLength) {
    const std::size_t length = std::min<std::size_t>(size, wLength);
    if (::write(ep0_, data, length) < 0) Fault("reply");
}

void GadgetBoard::Stall() {
    // gadgetfs stalls an IN request when ep0 is read instead of written; the read
    // returns EL2HLT.
    std::uint8_t none = 0;
    if (::read(ep0_, &none, 0) >= 0) Fault("stall");
}

void GadgetBoard::HandleSetup(const void* request) {
    usb_ctrlrequest setup{};
    std::memcpy(&setup, request, sizeof setup);
    const std::uint16_t value = setup.wValue;
    const std::uint16_t length = setup.wLength;
    const bool in = (setup.bRequestType & USB_DIR_IN) != 0;
    const std::uint8_t type = setup.bRequestType & USB_TYPE_MASK;

    // The data stage of an OUT request is read, and a request without one acknowledged,
    // by a read of ep0.
    auto acknowledge = [&] {
        std::array<std::uint8_t, 256> data{};
        const ssize_t n = ::read(ep0_, data.data(), std::min<std::size_t>(length, data.size()));
        if (n < 0) Fault("data stage");
        return std::vector<std::uint8_t>(data.begin(), data.begin() + std::max<ssize_t>(n, 0));
    };

    if (type == USB_TYPE_STANDARD && setup.bRequest == USB_REQ_GET_DESCRIPTOR && in) {
        const std::uint8_t kind = static_cast<std::uint8_t>(value >> 8);
        const std::uint8_t index = static_cast<std::uint8_t>(value & 0xFF);
        if (kind == USB_DT_STRING) {
            std::optional<std::string> text;
            if (index == 0) {
                const std::array<std::uint8_t, 4> languages = {4, USB_DT_STRING, 0x09, 0x04};  // en-US
                ReplyIn(languages.data(), languages.size(), length);
                return;
            }
            if (index == 1) text = identity_.manufacturer;
            if (index == 2) text = identity_.product;
            if (index == 3) text = identity_.serial;
            if (index == ModelTagIndex) text = identity_.modelTag;
            if (!text) return Stall();
            const auto d = StringDescriptor(*text);
            ReplyIn(d.data(), d.size(), length);
            return;
        }
        if (kind == ReportDescriptorType) {  // asked of the interface
            ReplyIn(test::BoardReportDescriptor.data(), test::BoardReportDescriptor.size(), length);
            return;
        }
        return Stall();
    }
    if (type == USB_TYPE_STANDARD && setup.bRequest == USB_REQ_SET_CONFIGURATION && !in) {
        // gadgetfs holds the host's next request until this one is acknowledged: the
        // endpoint is enabled first, so the first input poll finds it ready.
        StopInput();
        if ((value & 0xFF) != 0) (void)StartInput();
        (void)acknowledge();
        return;
    }
    if (type == USB_TYPE_CLASS && setup.bRequest == HidGetReport && in) {
        std::array<std::uint8_t, FeatureSize + 1> report{};  // byte 0: report ID 0, as the host's buffer
        bool ok = false;
        if ((value >> 8) == FeatureReportType && !refusing_) {
            std::lock_guard lock(mutex_);
            ok = model_.GetFeature(report);
        }
        if (!ok) return Stall();
        // Unnumbered: the wire carries the data without the ID byte.
        ReplyIn(report.data() + 1, FeatureSize, length);
        return;
    }
    if (type == USB_TYPE_CLASS && setup.bRequest == HidSetReport && !in) {
        // gadgetfs has already taken the data stage from the host: the host's SET has
        // succeeded whatever the board makes of it.
        const std::vector<std::uint8_t> data = acknowledge();
        if ((value >> 8) == FeatureReportType) {
            std::vector<std::uint8_t> report(1, 0);
            report.insert(report.end(), data.begin(), data.end());
            std::lock_guard lock(mutex_);
            (void)model_.SetFeature(report);
        }
        return;
    }
    if (type == USB_TYPE_CLASS && setup.bRequest == HidSetIdle && !in) {
        (void)acknowledge();
        return;
    }
    // Anything else: an IN request stalls; an OUT one is taken and ignored.
    if (in) return Stall();
    (void)acknowledge();
}

bool GadgetBoard::StartInput() {
    // gadgetfs names the endpoint files after the UDC's endpoints; dummy_hcd's
    // interrupt-capable IN ones end in "in-int".
    std::vector<std::string> candidates;
    for (const auto& entry : std::filesystem::directory_iterator(GadgetDir)) {
        if (entry.path().filename().string().find("in-int") != std::string::npos) {
            candidates.push_back(entry.path().string());
        }
    }
    std::sort(candidates.begin(), candidates.end());
    const std::string path = candidates.empty() ? std::string() : candidates.front();
    if (path.empty()) {
        std::fprintf(stderr, "gadget board: no interrupt IN endpoint in %s\n", GadgetDir);
        ++ep0Faults_;
        return false;
    }
    epIn_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (epIn_ < 0) {
        std::perror("gadget board: endpoint");
        ++ep0Faults_;
        return false;
    }
    std::vector<std::uint8_t> config = {1, 0, 0, 0};  // tag 1, full-speed then high-speed descriptor
    for (const bool hs : {false, true}) {
        const auto e = Endpoint(hs);
        config.insert(config.end(), e.begin(), e.end());
    }
    if (::write(epIn_, config.data(), config.size()) != static_cast<ssize_t>(config.size())) {
        std::perror("gadget board: endpoint descriptors");
        ::close(epIn_);
        epIn_ = -1;
        ++ep0Faults_;
        return false;
    }
    stopInput_ = false;
    inputThread_ = std::thread([this] { SendInput(); });
    return true;
}

void GadgetBoard::StopInput() {
    if (inputThread_.joinable()) {
        stopInput_ = true;
        changed_.notify_all();
        // The write may be waiting for a host that does not poll (nobody has the hidraw
        // node open): interrupt it until the thread is out.
        std::atomic<bool> done{false};
        std::thread joiner([&] {
            inputThread_.join();
            done = true;
        });
        const pthread_t target = inputThread_.native_handle();
        while (!done) {
            (void)::pthread_kill(target, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        joiner.join();
    }
    if (epIn_ >= 0) ::close(epIn_);
    epIn_ = -1;
}

void GadgetBoard::SendInput() {
    std::array<std::uint8_t, InputReportSize> last{};
    {
        std::lock_guard lock(mutex_);
        last = model_.ButtonBytes();
    }
    // A host controller polls the endpoint once each bInterval; dummy_hcd takes a
    // report as soon as one is written, some three thousand a second, which no board
    // sends. The board keeps to its interval itself.
    auto due = std::chrono::steady_clock::now();
    while (!stopInput_) {
        if (reports_ == InputReports::Streaming) {
            // After a write that waited long (nobody reading), no burst to catch up.
            due = std::max(due + PollInterval, std::chrono::steady_clock::now());
            std::this_thread::sleep_until(due);
        }
        std::array<std::uint8_t, InputReportSize> now{};
        {
            std::unique_lock lock(mutex_);
            if (reports_ == InputReports::OnChange) {
                changed_.wait_for(lock, std::chrono::milliseconds(50),
                                  [&] { return stopInput_ || model_.ButtonBytes() != last; });
                if (stopInput_) break;
                if (model_.ButtonBytes() == last) continue;
            }
            now = model_.ButtonBytes();
        }
        const ssize_t n = ::write(epIn_, now.data(), now.size());
        if (n == static_cast<ssize_t>(now.size())) {
            last = now;
            ++inputsSent_;
        } else if (n < 0 && errno != EINTR) {
            // The endpoint went with the configuration (a disconnect): wait to be stopped.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

}  // namespace zaprix::vmtest
