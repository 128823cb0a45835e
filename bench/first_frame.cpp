// Waits until a top-level X window of the given title shows a pixel that is
// neither black nor white, and prints when that was, in nanoseconds since the
// epoch (the clock `date +%s%N` reads). Polls about once a millisecond.
//
// Before a program has drawn its window, the window shows what lay beneath
// it: on the servers the benchmarks start (tests/xvfb.sh), the white root
// window. Then comes a black fill, or the program's first frame.
//
// Given X and Y, it waits instead until the window's pixel there changes from
// what it was at the first look: the moment an input's answer is on the
// screen, for the latency of a click.
//
//   first_frame TITLE [TIMEOUT_SECONDS [X Y]]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// The title as UTF-8 (_NET_WM_NAME), as window managers show it: the old
// WM_NAME cannot spell the editor's dash in every encoding.
bool titled(Display* d, Window w, const char* name) {
    const Atom property = XInternAtom(d, "_NET_WM_NAME", False), type = XInternAtom(d, "UTF8_STRING", False);
    Atom got_type;
    int format;
    unsigned long count, left;
    unsigned char* title = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 1024, False, type, &got_type, &format, &count, &left, &title) != Success)
        return false;
    const bool same = title && got_type == type && std::strlen(name) == count && std::memcmp(title, name, count) == 0;
    if (title) XFree(title);
    return same;
}

Window find(Display* d, const char* name) {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
    for (unsigned int i = 0; i < n && !found; ++i)
        if (titled(d, children[i], name)) found = children[i];
    if (children) XFree(children);
    return found;
}

// Reads back only one row, a twenty-fourth of the way down (the palette's
// swatches in ulpa's first frame): a whole window a millisecond would keep the
// X server busy and slow the very start it measures. A program presents its
// first frame whole, so one row tells when it came.
bool shows_something(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
    XImage* image = XGetImage(d, w, 0, a.height / 24, static_cast<unsigned>(a.width), 1, AllPlanes, ZPixmap);
    if (!image) return false;
    bool seen = false;
    for (int x = 0; x < a.width && !seen; ++x) {
        const unsigned long pixel = XGetPixel(image, x, 0) & 0xFFFFFF;
        seen = pixel != 0 && pixel != 0xFFFFFF;
    }
    XDestroyImage(image);
    return seen;
}

// The colour of one pixel of the window, or -1 while it cannot be read.
long pixel_at(Display* d, Window w, int x, int y) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return -1;
    XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return -1;
    const long v = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return v;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }  // the window may go away between two calls

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: first_frame NAME [TIMEOUT_SECONDS [X Y]]\n");
        return 2;
    }
    const double limit = argc > 2 ? std::atof(argv[2]) : 10;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "first_frame: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    const bool watch = argc > 4;
    const int px = watch ? std::atoi(argv[3]) : 0, py = watch ? std::atoi(argv[4]) : 0;
    long first = -1;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < limit) {
        const Window w = find(d, argv[1]);
        bool seen = false;
        if (w && watch) {
            const long v = pixel_at(d, w, px, py);
            if (first < 0) first = v;
            seen = v >= 0 && first >= 0 && v != first;
        } else if (w) {
            seen = shows_something(d, w);
        }
        if (seen) {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::fprintf(stderr, "first_frame: no window named %s showed anything\n", argv[1]);
    return 1;
}
