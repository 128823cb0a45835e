// Where the screen lies in a window of any size, and which window pixels
// show each of its pixels.
//
// The screen fills the window as far as it can at its own shape. Each screen
// pixel is shown as a block of whole window pixels, nothing blurred: at the
// largest whole scale that fits when that fills most of the room, otherwise
// at the scale that fills it, each screen pixel then one window pixel wider
// or taller than some others (the nearest screen pixel to each window
// pixel). A grid, when asked for and there is room for it, adds a line one
// window pixel wide between the cells of the picture: outside every screen
// pixel's own window pixels, which stay as many as without it would give at
// that scale.
#pragma once

#include <array>

#include "machine/vga.h"

namespace ulpa::hosts::sdl {

// A whole scale is used when it shows the screen at least this share of the
// width (and height) the window has room for, over half its area: 2x in a
// full screen of 1920 x 1080 (2.25 would fit) or 1600 x 1200 (2.5), the
// filling scale in a maximised window on 1366 x 768 (1x would be 65%).
constexpr double kWholeScaleShare = 0.75;

struct Layout {
    int x = 0, y = 0;                                   // the window pixel at the screen's top-left corner
    int width = machine::kScreenWidth, height = machine::kScreenHeight;  // window pixels covered, grid included
    int scale = 1;      // each screen pixel scale x scale window pixels; 0 when they differ by one
    bool grid = false;  // lines between the cells of the picture
    // The window column of each screen column's first pixel, from x; the
    // last entry is `width`. A column owns its pixels up to the next one's,
    // the grid's line after it included. So too the rows, from y.
    std::array<int, machine::kScreenWidth + 1> column{};
    std::array<int, machine::kScreenHeight + 1> row{};

    bool line_after_column(int x) const;
    bool line_after_row(int y) const;
    bool operator==(const Layout&) const = default;
};

// The screen in a window of this size, centred, with the grid when `grid`
// asks for it and there is room for each screen pixel to keep at least one
// window pixel beside its lines; `keep_clear` window rows above it and below
// it left to the text beside it (margin_text.h).
Layout lay_out(int window_width, int window_height, bool grid, int keep_clear = 0);

struct ScreenPoint {
    int x, y;
    bool operator==(const ScreenPoint&) const = default;
};
// The screen pixel under a window pixel: on a grid line, the pixel before
// it; beyond the screen (the black around it, a drag past the window's
// edge), the pixel at its edge.
ScreenPoint screen_point(const Layout& at, int window_x, int window_y);

}  // namespace ulpa::hosts::sdl
