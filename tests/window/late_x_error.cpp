// The window host on a real X server: a BadWindow from a message sent to a
// window that is already gone must not end the program, neither while the
// window is open nor while and after SDL shuts its video down (where SDL's
// own late errors are reported); any other protocol error must still reach
// the handler that was in place before.
//
//   late_x_error          (with DISPLAY set; exit code 0 when all holds)
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "hosts/sdl/sdl_host.h"

namespace {

struct Seen {
    int error, request;
};
std::vector<Seen> seen;

// Stands in for Xlib's default handler, which prints and ends the process.
int record(Display*, XErrorEvent* e) {
    seen.push_back({e->error_code, e->request_code});
    return 0;
}

int failures = 0;
void check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what.c_str());
        ++failures;
    }
}

// On a connection of its own, as SDL's wake-up messages go: a message to a
// window that no longer exists, then another request on that window. The
// errors are read when the connection closes, as SDL's are.
void provoke(const std::string& when) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        check(false, when + ": cannot open the display");
        return;
    }
    const Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(d, gone);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = gone;
    e.xclient.message_type = XInternAtom(d, "ULPA_TEST", False);
    e.xclient.format = 8;
    XSendEvent(d, gone, False, NoEventMask, &e);
    XMapWindow(d, gone);
    seen.clear();
    XCloseDisplay(d);

    bool send_seen = false, map_seen = false;
    for (const Seen& s : seen) {
        send_seen |= s.request == X_SendEvent;
        map_seen |= s.error == BadWindow && s.request == X_MapWindow;
    }
    check(!send_seen, when + ": the message to a closed window reached the fatal handler");
    check(map_seen, when + ": another error on a closed window did not reach the previous handler");
}

}  // namespace

int main() {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "late_x_error: DISPLAY is not set\n");
        return 1;
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    XSetErrorHandler(record);
    // The server resets when its last client leaves, and refuses connections
    // meanwhile: this one stays open while SDL opens and closes its own.
    Display* keeper = XOpenDisplay(nullptr);
    if (!keeper) {
        std::fprintf(stderr, "late_x_error: cannot open the display\n");
        return 1;
    }
    {
        ulpa::hosts::sdl::SdlHost host;
        ulpa::machine::Machine pc{host};
        if (!pc.set_video_mode(ulpa::machine::kGraphicsMode) || !host.window()) {
            std::fprintf(stderr, "FAIL: no window on the X server\n");
            return 1;
        }
        provoke("window open");
        pc.set_video_mode(ulpa::machine::kTextMode);  // back to text: the window closes, SDL's video ends
        check(host.window() == nullptr, "the window is still open in text mode");
        provoke("window closed");
    }
    provoke("host gone");
    XCloseDisplay(keeper);
    if (failures) return 1;
    std::puts("ok: messages to closed windows tolerated before, during and after the window; other errors reported");
    return 0;
}
