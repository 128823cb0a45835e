// Text in the window beside the screen, on none of the screen's pixels: in
// full screen, what the title bar would say (the title with its mark, the
// notice of the last save) and a guide to the keys. Drawn in the adapter's
// own 8 x 16 characters, enlarged on large displays.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/sdl/layout.h"

namespace ulpa::hosts::sdl {

constexpr std::uint32_t kStatusRgb = 0xE0E0E0;  // the title and the notice
constexpr std::uint32_t kGuideRgb = 0xA0A0A0;   // the key guide, quieter

// The value a pixel of `surface` holds for the colour `rgb` (0xRRGGBB).
Uint32 map_rgb(const SDL_Surface* surface, std::uint32_t rgb);

struct Area {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Area&) const = default;
};

// The window outside the screen and its frame: above it, below it, and left
// and right of it (those two as tall as the frame).
struct Margins {
    Area top, bottom, left, right;
};
Margins margins_of(const Layout& at, int window_width, int window_height);

// Lines of text placed in an area: each line centred across it, the first
// line's top at `y`.
struct TextBlock {
    int scale = 0;  // each character 8 x 16 times this; 0 when the text does not fit
    int y = 0;
    bool cut = false;  // only the lines that fit
    std::vector<std::string> lines;  // code page 437
    int height() const { return static_cast<int>(lines.size()) * 16 * scale; }
};

// `text` (code page 437, '\n' between lines) wrapped at blanks to the width
// of `area` (a word longer than a line is broken), at the largest scale up to
// `largest` at which it all fits, a blank's width clear of the area's edges.
// Scale 0 when it does not fit even at 1, unless `clip`: then at 1, the
// lines that fit.
TextBlock fit_text(std::string_view text, const Area& area, int largest, bool clip);

// UTF-8 as the adapter's characters: dashes as '-', characters it lacks as '?'.
std::string adapter_text(std::string_view utf8);

// The largest scale for the text on a display this high: the characters are
// as large as a 720-line display shows them at 1.
int text_scale_for(int window_height);

class MarginText {
public:
    // What to show, in UTF-8 (empty for nothing): the status lines above the
    // screen and the guide below it, or beside it where there is no room
    // there. True when it differs from what was shown.
    bool show(std::span<const std::string> status, std::string_view guide);
    bool empty() const { return status_.empty() && guide_.empty(); }

    // Draws the text into the margins of `surface` around `at`, which must be
    // black already (clear() makes them so).
    void draw(SDL_Surface* surface, const Layout& at) const;
    // Makes every margin black, adding the areas to `rects`.
    static void clear(SDL_Surface* surface, const Layout& at, std::vector<SDL_Rect>& rects);

    // Window rows to keep clear above and below the screen so that the
    // status fits above it, where at `at` it fits nowhere whole (a full
    // screen of the screen's own shape); 0 when it fits.
    int room_needed(const Layout& at, int window_width, int window_height) const;

    // Where the status and the guide go in a window of this size.
    struct Placed {
        Area status_area, guide_area;
        TextBlock status, guide;
    };
    Placed place(const Layout& at, int window_width, int window_height) const;

private:
    std::string status_;  // code page 437, '\n' between lines
    std::string guide_;
};

}  // namespace ulpa::hosts::sdl
