// The window's input events on their way from the X server to SDL, a few at a
// time.
//
// SDL's X11 backend looks, for every key release, through all the events
// that Xlib holds for it, and before that reads every event the server has
// sent into that store: during a burst (a program typing or clicking far
// faster than a person) the store grew to the whole burst and each key
// release cost as much as all the events before it. Here Xlib keeps at most
// a few dozen input events for SDL; the rest wait, in order, in a store of
// fixed size, and go to SDL as the host asks for them (release_input). Other
// events (the window's own, the server's answers) pass as they come.
//
// Only on X11, and only for the window's display; elsewhere every call here
// does nothing.
#pragma once

#include <SDL.h>

#include <cstddef>

namespace ulpa::hosts::sdl {

// Starts holding back the input events of `window`'s display beyond the few
// that SDL gets at once. Call right after the window is made.
void hold_input(SDL_Window* window);

// Hands SDL's X11 backend the oldest held input events, as many as Xlib keeps
// for it at once, for its next SDL_PumpEvents; returns how many. Only a burst
// that outran the program by the whole store (65,536 events) loses any.
std::size_t release_input();

// Input events are held that SDL has not had yet.
bool input_held();

// Stops holding input and forgets what is held: the window is about to go,
// and its display with it. Call before SDL closes the display.
void stop_holding_input();

}  // namespace ulpa::hosts::sdl
