// The window system's fatal protocol errors that a normal end can provoke.
#pragma once

#include <SDL.h>

#include <string>

namespace ulpa::hosts::sdl {

// On X11: SDL wakes its own event wait by sending the window a message over
// a second connection to the server. When the program ends right after an
// event (Esc, the close button), the server may destroy the window before it
// gets to that message; the error it then reports reaches the process only
// when SDL closes that connection, and would end the process with exit code
// 1 instead of the program's own. Other errors still go to the handler that
// was in place before.
//
// Call before the video subsystem starts: SDL's X11 driver saves the handler
// it finds at start and puts it back before it closes its connections, so a
// handler set later is gone by the time the error arrives.
void tolerate_messages_to_a_closed_window();

// The window system's connection broke (the X server was killed, its socket
// closed, or `xkill` closed it). Xlib's own handler would end the process at
// once with exit code 1; instead the call that met the break throws this,
// naming the display, and the host takes the program's failure path. Once
// thrown, the display must not be used again: every later call on it would
// meet the break anew.
//
// Thrown as well, with `window_destroyed`, by throw_if_the_window_is_destroyed:
// the display is still there then, the window is not.
struct DisplayLost {
    std::string display;
    bool window_destroyed = false;
};

// Call before the video subsystem starts, as above.
void throw_when_the_display_is_lost();

// True once DisplayLost has been thrown for a broken connection.
bool display_lost();

// Another X client destroyed the window (`xdotool windowclose`). Nobody
// asked the program to end, as the close button asks (that is a message,
// WM_DELETE_WINDOW, and the window stays), and nothing can be shown any more:
// it is a lost display to the program. SDL's next request on the window met
// an error that ended the process through Xlib's default handler, exit code
// 1 and no report. From this call on, errors about `window` are tolerated
// and its destruction noted, when its DestroyNotify is read or such an error
// comes. Call once the window is made.
void notice_when_the_window_is_destroyed(SDL_Window* window);

// Throws DisplayLost (window_destroyed) once the window noticed is destroyed.
void throw_if_the_window_is_destroyed();

}  // namespace ulpa::hosts::sdl
