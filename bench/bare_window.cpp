// The floor for the window's figures: a bare SDL window of the editor's size,
// drawn through the same path to the screen as the editor's (no GL context)
// and taking mouse buttons without SDL's pointer grab, as the editor does. It
// shows one frame, not black, and then takes every event until Esc, its close
// button or SIGTERM; it then prints how many mouse buttons and keys it took.
//
//   bare_window TITLE
#include <SDL.h>

#include <cstdio>

#include "hosts/sdl/x11_errors.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_window TITLE\n");
        return 2;
    }
    // SDL's own wake-up message to a window gone at the end, as in the editor.
    ulpa::hosts::sdl::tolerate_messages_to_a_closed_window();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow(argv[1], SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 960, 0);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x55, 0x55, 0xFF));
    SDL_UpdateWindowSurface(window);
    long buttons = 0, keys = 0;
    SDL_Event e;
    for (bool done = false; !done && SDL_WaitEvent(&e);) {
        switch (e.type) {
            case SDL_QUIT:
                done = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                ++buttons;
                break;
            case SDL_KEYDOWN:
                done = e.key.keysym.sym == SDLK_ESCAPE;
                [[fallthrough]];
            case SDL_KEYUP:
                ++keys;
                break;
            default:
                break;
        }
    }
    std::printf("%ld buttons %ld keys\n", buttons, keys);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
