// A long life on the desk: the board unplugged and plugged in again ten thousand
// times, each time found by the window's own poll tick. The handles come back to what
// the link holds after every cycle, and the process's memory does not grow from the
// first thousand cycles to the last.

#include "Books.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <psapi.h>
#else
#include <malloc.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <fstream>
#include <vector>

// The address sanitizer keeps freed memory in quarantine and has its own heap, so
// memory figures mean nothing there; its leak check at exit covers that run instead.
#if defined(__SANITIZE_ADDRESS__)
#define ZAPRIX_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAPRIX_SANITIZED_HEAP 1
#endif
#endif

namespace zaprix::test {
namespace {

constexpr int Cycles = 10000;
constexpr int Sample = 1000;

struct Memory {
    long residentBytes = 0;
    long heapInUse = 0;
};

#if defined(_WIN32)
// The working set stands for the resident size; the heap in use is the sum of the
// busy blocks of every heap of the process (the C runtime's malloc among them).
Memory MeasureMemory() {
    Memory m;
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        m.residentBytes = static_cast<long>(counters.WorkingSetSize);
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    for (const HANDLE heap : heaps) {
        if (!HeapLock(heap)) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) m.heapInUse += static_cast<long>(entry.cbData);
        HeapUnlock(heap);
    }
    return m;
}
#else
Memory MeasureMemory() {
    Memory m;
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    m.residentBytes = resident * sysconf(_SC_PAGESIZE);
    m.heapInUse = static_cast<long>(mallinfo2().uordblks);
    return m;
}
#endif

TEST(Soak, TenThousandUnplugAndReplugCyclesThroughThePollTick) {
    Rig rig;
    rig.platform.Plug(device::sim::MakeMouse());
    const DeviceId board = rig.AddBoard(u"K1");
    rig.Start();
    // No call log: it would grow with every call and is not what is measured.
    rig.platform.SetRecording(false);
    ASSERT_TRUE(rig.window->Link().Connected);
    const std::size_t baseline = rig.platform.OpenDeviceHandleCount();
    ASSERT_EQ(baseline, 2u);

    // The timer's own signal, emitted at once: the window's handler runs the tick.
    // Then what the event loop does between two ticks: the events the tick posted are
    // delivered. (Windows' event dispatcher posts an event for every zero-interval
    // timer the widgets start, and only delivering them clears its queue.)
    QTimer* timer = rig.window->Timer();
    std::uint64_t calls = rig.platform.CallCount();
    const auto tick = [&] {
        ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
        ASSERT_GT(rig.platform.CallCount(), calls) << "the tick did not reach the platform";
        calls = rig.platform.CallCount();
        QCoreApplication::sendPostedEvents();
    };

    const auto& link = rig.window->Link();
    Memory first, last;
    for (int cycle = 1; cycle <= Cycles; ++cycle) {
        rig.platform.Unplug(board);
        tick();
        rig.platform.Replug(board);
        tick();
        // And one good read, with the buttons moved, so the grid is painted too.
        rig.platform.Board(board).SetPressed(1 + cycle % 128, true);
        rig.platform.Board(board).SetPressed(1 + (cycle + 127) % 128, false);
        tick();
        if (!link.Connected || !link.SettingsLoaded || rig.platform.OpenDeviceHandleCount() != baseline ||
            rig.platform.OpenSetCount() != 0 || rig.platform.LivePreparsedCount() != 0 ||
            rig.platform.EventCount() != 1 || rig.platform.Misuses() != 0) {
            ADD_FAILURE() << "cycle " << cycle << ": connected " << link.Connected << ", open handles "
                          << rig.platform.OpenDeviceHandleCount() << ", misuses " << rig.platform.Misuses();
            rig.ExpectCleanBooks();
            return;
        }
        if (cycle == Sample) first = MeasureMemory();
        if (cycle == Cycles) last = MeasureMemory();
    }
    EXPECT_TRUE(rig.window->Grid().ShowsPressed(Cycles % 128));
    rig.ExpectCleanBooks();

    std::printf("[ soak     ] %d cycles; after cycle %d: RSS %ld KiB, heap in use %ld bytes; after cycle %d: RSS %ld "
                "KiB, heap in use %ld bytes\n",
                Cycles, Sample, first.residentBytes / 1024, first.heapInUse, Cycles, last.residentBytes / 1024,
                last.heapInUse);
    RecordProperty("rss_first_kib", static_cast<int>(first.residentBytes / 1024));
    RecordProperty("rss_last_kib", static_cast<int>(last.residentBytes / 1024));
#if !defined(ZAPRIX_SANITIZED_HEAP)
    // 9000 cycles lie between the two figures: 64 KiB of heap is 7 bytes a cycle, far
    // less than any object a cycle could leak. The resident size also holds pages the
    // allocator keeps, hence its wider margin.
    EXPECT_LE(last.heapInUse - first.heapInUse, 64 * 1024);
    EXPECT_LE(last.residentBytes - first.residentBytes, 1024 * 1024);
#endif
}

}  // namespace
}  // namespace zaprix::test
