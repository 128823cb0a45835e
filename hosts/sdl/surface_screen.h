// The screen drawn into an SDL surface (the window's own), at a whole-number
// scale and centred, part by part.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "machine/host.h"
#include "hosts/seam.h"

namespace ulpa::hosts::sdl {

// Where the screen lies in a window: the largest whole-number scale that
// fits (at least 1), centred, with black around it.
struct Placement {
    int scale = 1, x = 0, y = 0;
    bool operator==(const Placement&) const = default;
};
Placement place(int window_width, int window_height);

// Where a window has room beyond the scaled screen, a line of this colour
// (0xRRGGBB), one window pixel wide, runs just outside the screen's edge, so
// that a black picture on the black around it still shows where it ends.
constexpr std::uint32_t kFrameRgb = 0x606060;

// The screen position under a window position, held at the screen's edge.
SDL_Point screen_point(const Placement& at, int window_x, int window_y);

class SurfaceScreen {
public:
    // Every pixel of `surface`: black, the frame, and the screen over it.
    void draw_all(SDL_Surface* surface, const Placement& at, const Vga& vga);
    // Just `parts` of the screen. The areas of the surface they cover, for
    // the window system to take, are in rects() until the next draw.
    void draw_parts(SDL_Surface* surface, const Placement& at, const Vga& vga, std::span<const Rect> parts);
    std::span<const SDL_Rect> rects() const { return rects_; }

private:
    void map_colours(const SDL_Surface* surface, const Vga& vga);
    void draw(SDL_Surface* surface, const Placement& at, const Vga& vga, const Rect& part);

    std::array<Uint32, 16> mapped_{};
    std::array<std::uint32_t, 16> rgb_{};
    Uint32 format_ = 0;
    std::vector<SDL_Rect> rects_;
    std::vector<std::uint8_t> row_;  // one scaled row
};

}  // namespace ulpa::hosts::sdl
