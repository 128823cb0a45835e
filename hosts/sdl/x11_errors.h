// The window system's fatal protocol errors that a normal end can provoke.
#pragma once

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
// closed). Xlib's own handler would end the process at once with exit code
// 1; instead the call that met the break throws this, naming the display, and
// the host takes the program's failure path. Once thrown, the display must
// not be used again: every later call on it would meet the break anew.
struct DisplayLost {
    std::string display;
};

// Call before the video subsystem starts, as above.
void throw_when_the_display_is_lost();

// True once DisplayLost has been thrown.
bool display_lost();

}  // namespace ulpa::hosts::sdl
