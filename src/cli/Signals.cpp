#include "cli/Signals.h"

#include <atomic>
#include <csignal>

namespace zaprix::cli {

namespace {

std::atomic<bool> stopRequested{false};

extern "C" void OnStopSignal(int) { stopRequested = true; }

}  // namespace

void StopOnSignals() {
#ifdef _WIN32
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
#else
    // No SA_RESTART: the interrupted call fails with EINTR instead of waiting on.
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = 0;
    ::sigaction(SIGINT, &stop, nullptr);
    ::sigaction(SIGTERM, &stop, nullptr);
#endif
}

bool StopRequested() { return stopRequested.load(); }

}  // namespace zaprix::cli
