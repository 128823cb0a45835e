// Sends a burst of input to the X server through XTest, as fast as the server
// takes it, as a hostile or runaway client could: the events go wherever the
// pointer and the keyboard focus are, as a user's would.
//
//   x_burst KIND COUNT [X Y]
//
// KIND is
//   click    left button presses and releases, the pointer first put at
//            (X, Y) of the screen
//   ctrl-z   Ctrl held down over presses and releases of Z
//   ctrl-y   the same with Y
//   key      presses and releases of X, without a modifier
//   move     pointer moves, back and forth by one pixel from (X, Y)
// COUNT is the number of button, key or motion events sent (Ctrl's own two
// aside): presses and releases take turns, so an odd COUNT leaves the last
// press held. It prints the seconds the server took to take them all.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: x_burst click|ctrl-z|ctrl-y|key|move COUNT [X Y]\n");
        return 2;
    }
    const char* kind = argv[1];
    const long count = std::strtol(argv[2], nullptr, 10);
    const int x = argc == 5 ? std::atoi(argv[3]) : 0, y = argc == 5 ? std::atoi(argv[4]) : 0;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "x_burst: cannot open the display\n");
        return 1;
    }
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
        std::fprintf(stderr, "x_burst: the server has no XTest\n");
        return 1;
    }
    const bool click = std::strcmp(kind, "click") == 0, move = std::strcmp(kind, "move") == 0;
    const bool ctrl = std::strncmp(kind, "ctrl-", 5) == 0, key = std::strcmp(kind, "key") == 0;
    if (!click && !move && !ctrl && !key) {
        std::fprintf(stderr, "x_burst: unknown kind %s\n", kind);
        return 2;
    }
    const KeyCode control = XKeysymToKeycode(d, XK_Control_L);
    const KeyCode letter = XKeysymToKeycode(d, key ? XK_x : kind[5] == 'y' ? XK_y : XK_z);
    if (click || move) {
        XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
        XSync(d, False);
    }
    const auto start = std::chrono::steady_clock::now();
    if (ctrl) XTestFakeKeyEvent(d, control, True, CurrentTime);
    for (long i = 0; i < count; ++i) {
        const bool down = i % 2 == 0;
        if (click)
            XTestFakeButtonEvent(d, 1, down, CurrentTime);
        else if (move)
            XTestFakeMotionEvent(d, -1, x + (down ? 1 : 0), y, CurrentTime);
        else
            XTestFakeKeyEvent(d, letter, down, CurrentTime);
        // Requests go out in large writes, as a fast client's do; the
        // server's answers are not waited for.
        if (i % 256 == 255) XFlush(d);
    }
    if (ctrl) XTestFakeKeyEvent(d, control, False, CurrentTime);
    XSync(d, False);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f\n", seconds);
    XCloseDisplay(d);
    return 0;
}
