// The window's title as the window manager shows it.
#pragma once

#include <SDL.h>

namespace ulpa::hosts::sdl {

// Gives `window` the title `utf8` (after SDL_SetWindowTitle). SDL hands an X
// server the UTF-8 title (_NET_WM_NAME, what window managers show) only when
// the process's locale can spell every character of it, and the program runs
// in the "C" locale: a title with a dash or a file name beyond ASCII would
// keep the old one. On X11 this sets it as it is; elsewhere SDL's is enough.
void show_utf8_title(SDL_Window* window, const char* utf8);

}  // namespace ulpa::hosts::sdl
