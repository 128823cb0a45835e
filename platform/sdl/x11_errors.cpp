/*
 * Installs an X error handler that swallows BadWindow from an X_SendEvent request and hands other
 * errors to the handler found at installation.
 */
#include "platform/sdl/x11_errors.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstring>

namespace ulpa::platform::sdl {

namespace {

XErrorHandler previous = nullptr;

int on_error(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return previous ? previous(display, error) : 0;
}

}  // namespace

void tolerate_messages_to_a_closed_window() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    // A second installation would store on_error in `previous`, and it would then call itself
    // endlessly.
    static bool installed = false;
    if (installed) return;
    installed = true;
    previous = XSetErrorHandler(on_error);
}

}  // namespace ulpa::platform::sdl
