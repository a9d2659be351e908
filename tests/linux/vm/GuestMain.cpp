// The guest's program: every suite on the VM's kernel, then a verdict line the host
// script looks for. QApplication exists for the whole run: the window's suite needs
// it, and it must be made once per process.
//
// The program keeps to the first CPU, and so does Wine's device host (tests/linux/vm/
// Wine.cpp): whatever sends the boards their requests. The USB board's ep0 reader is
// one of the program's threads: gadgetfs completes a host's SET_REPORT as soon as it
// has taken the data, before the reader has seen the request, and drops the request
// if the host's next one comes first. On the same CPU as the reader, at its real-time
// priority, no sender runs until the reader has taken the request before. On two CPUs
// the emulator now and then stalls the reader's CPU long enough for the other to send
// the next request, and the board misses a write.

#include <QApplication>

#include <gtest/gtest.h>

#include <sched.h>

#include <cstdio>

int main(int argc, char** argv) {
    cpu_set_t first;
    CPU_ZERO(&first);
    CPU_SET(0, &first);
    if (::sched_setaffinity(0, sizeof first, &first) != 0) std::perror("zaprix_vm_guest: sched_setaffinity");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    std::printf("\nZAPRIX-VM-VERDICT: %s\n", failed == 0 ? "PASS" : "FAIL");
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}
