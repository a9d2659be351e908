// zaprix_close_window TITLE: finds the top-level window of that title as any other
// program on the desktop would, prints its client area's size, and asks it to close
// (WM_CLOSE, as its close button does). Fails when there is no such window.

#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zaprix_close_window TITLE\n");
        return 2;
    }
    const HWND window = ::FindWindowA(nullptr, argv[1]);
    if (window == nullptr) {
        std::fprintf(stderr, "zaprix_close_window: no window titled \"%s\"\n", argv[1]);
        return 1;
    }
    RECT client{};
    ::GetClientRect(window, &client);
    std::printf("client %ldx%ld\n", client.right - client.left, client.bottom - client.top);
    std::fflush(stdout);
    return ::PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
}
