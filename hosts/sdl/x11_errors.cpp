#include "hosts/sdl/x11_errors.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
// A converter for DestroyNotify, Xlib's interface for its extensions.
#include <X11/Xlibint.h>

namespace ulpa::hosts::sdl {

namespace {

XErrorHandler previous = nullptr;
bool lost = false;

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
Display* watched_display = nullptr;
Window watched = 0;
bool destroyed = false;
WireToEvent convert_destroy_notify = nullptr;

// Called by Xlib, with the display locked, for each DestroyNotify it reads.
Bool on_destroy_notify(Display* display, XEvent* event, xEvent* wire) {
    if (!convert_destroy_notify(display, event, wire)) return False;
    if (display == watched_display && event->xdestroywindow.window == watched) destroyed = true;
    return True;
}

// Xlib lets no I/O error handler return: the call that met the break is
// left by the exception instead, with the connection marked broken.
int on_io_error(Display* display) {
    lost = true;
    const char* name = display ? DisplayString(display) : nullptr;
    throw DisplayLost{name ? name : ""};
}

int on_error(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    // The window is gone: only that can make a request on it fail so.
    if (display == watched_display && error->resourceid == watched &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        destroyed = true;
        return 0;
    }
    return previous ? previous(display, error) : 0;
}

}  // namespace

void tolerate_messages_to_a_closed_window() {
    // Whatever the video driver turns out to be: Xlib calls the handler only
    // for its own connections, so elsewhere it is never called.
    static bool installed = false;
    if (installed) return;
    installed = true;
    previous = XSetErrorHandler(on_error);
}

void throw_when_the_display_is_lost() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    XSetIOErrorHandler(on_io_error);
}

bool display_lost() { return lost; }

void notice_when_the_window_is_destroyed(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    const WireToEvent before = XESetWireToEvent(info.info.x11.display, DestroyNotify, on_destroy_notify);
    // Ours already, on a display that a window of the host had before.
    if (before != on_destroy_notify) convert_destroy_notify = before;
    watched_display = info.info.x11.display;
    watched = info.info.x11.window;
    destroyed = false;
}

void throw_if_the_window_is_destroyed() {
    if (!destroyed) return;
    const char* name = watched_display ? DisplayString(watched_display) : nullptr;
    throw DisplayLost{name ? name : "", true};
}

}  // namespace ulpa::hosts::sdl
