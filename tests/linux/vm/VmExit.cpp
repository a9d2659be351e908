// Ends the VM with a status the host can tell apart from QEMU's own: the byte written
// to QEMU's isa-debug-exit port v makes QEMU exit with (v << 1) | 1.
//   zaprix-vm-exit STATUS   (0: the guest passed; anything else: it failed)

#include <sys/io.h>

#include <cstdio>
#include <cstdlib>

namespace {
constexpr unsigned short DebugExitPort = 0xF4;
constexpr unsigned PassValue = 0x20;  // QEMU exits 65
constexpr unsigned FailValue = 0x21;  // QEMU exits 67
}  // namespace

int main(int argc, char** argv) {
    const bool passed = argc > 1 && std::atoi(argv[1]) == 0;
    if (::ioperm(DebugExitPort, 4, 1) != 0) {
        std::perror("zaprix-vm-exit: ioperm");
        return 1;
    }
    outl(passed ? PassValue : FailValue, DebugExitPort);
    return 1;  // not reached when the port is there
}
