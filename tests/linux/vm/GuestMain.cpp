// The guest's program: every suite on the VM's kernel, then a verdict line the host
// script looks for. QApplication exists for the whole run: the window's suite needs
// it, and it must be made once per process.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    std::printf("\nZAPRIX-VM-VERDICT: %s\n", failed == 0 ? "PASS" : "FAIL");
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}
