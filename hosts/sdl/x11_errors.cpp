#include "hosts/sdl/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace ulpa::hosts::sdl {

namespace {

XErrorHandler previous = nullptr;
bool lost = false;

// Xlib lets no I/O error handler return: the call that met the break is
// left by the exception instead, with the connection marked broken.
int on_io_error(Display* display) {
    lost = true;
    const char* name = display ? DisplayString(display) : nullptr;
    throw DisplayLost{name ? name : ""};
}

int on_error(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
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

}  // namespace ulpa::hosts::sdl
