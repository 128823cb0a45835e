#include "hosts/sdl/x11_title.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace ulpa::hosts::sdl {

void show_utf8_title(SDL_Window* window, const char* utf8) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom type = XInternAtom(display, "UTF8_STRING", False);
    const Window window_id = info.info.x11.window;
    XChangeProperty(display, window_id, name, type, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(utf8),
                    static_cast<int>(std::strlen(utf8)));
    // The old property, for the programs that read only it, in the encoding
    // it is defined in (Latin-1 where that spells it, else compound text)
    // instead of SDL's UTF-8 bytes taken for Latin-1.
    char* list[] = {const_cast<char*>(utf8)};
    XTextProperty text{};
    if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &text) >= Success) {
        XSetWMName(display, window_id, &text);
        XFree(text.value);
    }
    XFlush(display);
}

}  // namespace ulpa::hosts::sdl
