#include "hosts/sdl/x11_input.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <SDL_syswm.h>
#include <X11/Xlib.h>
// The interface for Xlib's extensions: a converter for core events, and the
// queue's length, which a converter reads without calling Xlib.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace ulpa::hosts::sdl {

namespace {

// Input events that Xlib keeps for SDL at once: what SDL looks through for
// each key release.
constexpr int kQueued = 64;
constexpr int kInputTypes[] = {KeyPress, KeyRelease, ButtonPress, ButtonRelease, MotionNotify};
using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

Display* held_display = nullptr;
std::array<WireToEvent, LASTEvent> converters{};

// An input event as its own part of the XEvent union, half the union's size.
constexpr std::size_t kHeldBytes = std::max({sizeof(XKeyEvent), sizeof(XButtonEvent), sizeof(XMotionEvent)});
struct Held {
    alignas(XEvent) unsigned char bytes[kHeldBytes];
};
// A ring of 6 MB at most, resident only as deep as the deepest burst has
// filled it: 200,000 events sent as fast as the server takes them filled
// 2,000 to 11,000 of it here.
std::array<Held, 65536> held;
std::size_t head = 0, count = 0;

// Xlib turns each event read from the server into its queue entry here, with
// the display locked: nothing here may call Xlib.
Bool convert(Display* display, XEvent* event, xEvent* wire) {
    const int type = wire->u.u.type & 0x7F;
    if (!converters[type](display, event, wire)) return False;
    if (display != held_display || (count == 0 && display->qlen < kQueued)) return True;
    // A burst that outran the program by the whole store loses the rest.
    if (count == held.size()) return False;
    std::memcpy(held[(head + count++) % held.size()].bytes, event, kHeldBytes);
    return False;
}

}  // namespace

void hold_input(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (held_display || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    held_display = info.info.x11.display;
    head = count = 0;
    for (int type : kInputTypes) converters[type] = XESetWireToEvent(held_display, type, convert);
}

std::size_t release_input() {
    // Only into an empty queue: Xlib puts them at its front, and whatever it
    // holds came before them.
    if (!held_display || count == 0 || XEventsQueued(held_display, QueuedAlready) > 0) return 0;
    const std::size_t n = std::min(count, std::size_t{kQueued});
    // The newest of them first, so that the oldest ends up in front.
    for (std::size_t i = n; i-- > 0;) {
        XEvent event{};
        std::memcpy(&event, held[(head + i) % held.size()].bytes, kHeldBytes);
        XPutBackEvent(held_display, &event);
    }
    head = (head + n) % held.size();
    count -= n;
    return n;
}

bool input_held() { return count > 0; }

void stop_holding_input() {
    if (!held_display) return;
    for (int type : kInputTypes) XESetWireToEvent(held_display, type, converters[type]);
    held_display = nullptr;
    head = count = 0;
}

}  // namespace ulpa::hosts::sdl
