// The window system's fatal protocol errors that a normal end can provoke.
#pragma once

namespace ulpa::platform::sdl {

// On X11: SDL wakes its own event wait by sending the window a message over
// a second connection to the server. When the program ends right after an
// event (Esc), the window can be destroyed before the server gets to that
// message, and the error it then reports would end the process with exit code
// 1 instead of the program's own. Call once the video subsystem is up; on
// other window systems it does nothing.
void tolerate_messages_to_a_closed_window();

}  // namespace ulpa::platform::sdl
