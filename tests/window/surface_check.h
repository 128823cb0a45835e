// Whether a window's surface holds exactly what a full repaint of the screen
// gives, worked out here from what a layout promises rather than from its
// tables: screen pixel i starts at the first window pixel whose nearest
// screen pixel it is, the grid's line after every cell but the last.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "hosts/sdl/surface_screen.h"

namespace ulpa::test {

class Expected {
public:
    explicit Expected(const hosts::sdl::Layout& at) : at_(at) {
        const int pw = at.width - (at.grid ? 63 : 0), ph = at.height - (at.grid ? 43 : 0);
        const auto first_x = [&](int i) { return (i * pw + 639) / 640 + (at.grid ? std::min(i / 10, 63) : 0); };
        const auto first_y = [&](int i) {
            return (i * ph + 479) / 480 + (at.grid && i > 40 ? std::min((i - 40) / 10, 43) : 0);
        };
        // Each window column and row of the screen: its screen pixel, and
        // whether it is a line, the window pixel just before a cell's first.
        for (int i = 0; i < 640; ++i)
            for (int c = first_x(i); c < first_x(i + 1); ++c) {
                x_.push_back(i);
                line_x_.push_back(at.grid && c == first_x(i + 1) - 1 && (i + 1) % 10 == 0 && i < 639);
            }
        for (int j = 0; j < 480; ++j)
            for (int r = first_y(j); r < first_y(j + 1); ++r) {
                y_.push_back(j);
                line_y_.push_back(at.grid && r == first_y(j + 1) - 1 && j >= 40 && (j + 1) % 10 == 0 && j < 479);
            }
    }

    // The colour (0xRRGGBB) a full repaint gives window pixel (x, y): the
    // screen as laid out, the grid's lines across the picture below the
    // palette bar (across the bar, a line is the pixel before it again), a
    // frame one pixel wide around it all, black beyond.
    std::uint32_t at(const machine::Vga& vga, int x, int y) const {
        const int sx = x - at_.x, sy = y - at_.y;
        if (sx >= 0 && sy >= 0 && sx < at_.width && sy < at_.height) {
            const auto cx = static_cast<std::size_t>(sx), cy = static_cast<std::size_t>(sy);
            if (line_y_[cy] || (line_x_[cx] && y_[cy] >= 40)) return hosts::sdl::kGridRgb;
            return vga.rgb(vga.at(x_[cx], y_[cy]));
        }
        const bool ring = sx >= -1 && sy >= -1 && sx <= at_.width && sy <= at_.height;
        return ring ? hosts::sdl::kFrameRgb : 0;
    }

private:
    hosts::sdl::Layout at_;
    std::vector<int> x_, y_;
    std::vector<bool> line_x_, line_y_;
};

// The first pixel of `surface` that differs from a full repaint, as text;
// empty when none does. Without `margins`, only the screen and its frame are
// looked at, not the text that may lie beyond.
inline std::string first_difference(SDL_Surface* surface, const machine::Vga& vga, const hosts::sdl::Layout& at,
                                    bool margins = true) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return "cannot convert the surface";
    const Expected expected(at);
    std::string diff;
    // Levels survive a 16-bit surface only to 5 or 6 bits.
    const std::uint32_t mask = surface->format->BytesPerPixel == 2 ? 0xF8FCF8 : 0xFFFFFF;
    for (int y = 0; y < argb->h && diff.empty(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w; ++x) {
            if (!margins && (x < at.x - 1 || y < at.y - 1 || x > at.x + at.width || y > at.y + at.height)) continue;
            const std::uint32_t want = expected.at(vga, x, y);
            if ((row[x] & mask) != (want & mask)) {
                char text[96];
                std::snprintf(text, sizeof text, "window pixel %d,%d is %06X, not %06X", x, y,
                              static_cast<unsigned>(row[x] & 0xFFFFFF), static_cast<unsigned>(want));
                diff = text;
                break;
            }
        }
    }
    SDL_FreeSurface(argb);
    return diff;
}

}  // namespace ulpa::test
