// Whether a window's surface holds exactly what a full repaint of the screen gives.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "machine/machine.h"
#include "hosts/sdl/surface_screen.h"

namespace ulpa::test {

// The colour (0xRRGGBB) a full repaint gives window pixel (x, y): the screen
// scaled, a frame one pixel wide around it, black beyond.
inline std::uint32_t expected(const machine::Vga& vga, const hosts::sdl::Placement& at, int x, int y) {
    const int sx = x - at.x, sy = y - at.y;
    const int w = machine::kScreenWidth * at.scale, h = machine::kScreenHeight * at.scale;
    if (sx >= 0 && sy >= 0 && sx < w && sy < h) return vga.rgb(vga.at(sx / at.scale, sy / at.scale));
    // The ring just outside the screen is the frame; beyond it, black.
    const bool ring = sx >= -1 && sy >= -1 && sx <= w && sy <= h;
    return ring ? hosts::sdl::kFrameRgb : 0;
}

// The first pixel of `surface` that differs from a full repaint, as text; empty when none does.
inline std::string first_difference(SDL_Surface* surface, const machine::Vga& vga, const hosts::sdl::Placement& at) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return "cannot convert the surface";
    std::string diff;
    // Levels survive a 16-bit surface only to 5 or 6 bits.
    const std::uint32_t mask = surface->format->BytesPerPixel == 2 ? 0xF8FCF8 : 0xFFFFFF;
    for (int y = 0; y < argb->h && diff.empty(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w; ++x)
            if ((row[x] & mask) != (expected(vga, at, x, y) & mask)) {
                diff = "window pixel " + std::to_string(x) + "," + std::to_string(y);
                break;
            }
    }
    SDL_FreeSurface(argb);
    return diff;
}

}  // namespace ulpa::test
