#include "hosts/sdl/layout.h"

#include <algorithm>

#include "picture/canvas.h"

namespace ulpa::hosts::sdl {

namespace {

using machine::kScreenHeight;
using machine::kScreenWidth;

constexpr int kColumnLines = picture::kColumns - 1;
constexpr int kRowLines = picture::kRows - 1;

// The grid's lines left of screen column x, and above screen row y: one
// after each cell but the last, the palette bar above the picture having none.
int lines_before_column(int x) { return std::min(x / picture::kCellSize, kColumnLines); }
int lines_before_row(int y) {
    return y <= picture::kCanvasTop ? 0 : std::min((y - picture::kCanvasTop) / picture::kCellSize, kRowLines);
}

}  // namespace

bool Layout::line_after_column(int x) const { return grid && lines_before_column(x + 1) > lines_before_column(x); }
bool Layout::line_after_row(int y) const { return grid && lines_before_row(y + 1) > lines_before_row(y); }

Layout lay_out(int window_width, int window_height, bool grid, int keep_clear) {
    // The room the screen's own pixels have, beside the grid's lines.
    const int room_w = window_width - (grid ? kColumnLines : 0);
    const int room_h = window_height - 2 * keep_clear - (grid ? kRowLines : 0);
    if (grid && (room_w < kScreenWidth || room_h < kScreenHeight))
        return lay_out(window_width, window_height, false, keep_clear);

    Layout at;
    at.grid = grid;
    // The screen's shape, as large as the room allows: its width when that is
    // the tighter side, else its height.
    const bool width_bound = static_cast<long>(room_w) * kScreenHeight <= static_cast<long>(room_h) * kScreenWidth;
    const int fill_w = width_bound ? room_w : room_h * kScreenWidth / kScreenHeight;
    const int fill_h = width_bound ? room_w * kScreenHeight / kScreenWidth : room_h;
    const int whole = std::max(1, fill_w / kScreenWidth);
    int pixels_w = whole * kScreenWidth, pixels_h = whole * kScreenHeight;
    at.scale = whole;
    if (fill_w >= kScreenWidth && pixels_w < kWholeScaleShare * fill_w) {
        pixels_w = fill_w;
        pixels_h = fill_h;
        at.scale = 0;
    }
    // Screen pixel i starts at the first window pixel whose nearest screen
    // pixel it is: ceil(i * pixels / screen).
    for (int i = 0; i <= kScreenWidth; ++i)
        at.column[static_cast<std::size_t>(i)] =
            (i * pixels_w + kScreenWidth - 1) / kScreenWidth + (grid ? lines_before_column(i) : 0);
    for (int i = 0; i <= kScreenHeight; ++i)
        at.row[static_cast<std::size_t>(i)] =
            (i * pixels_h + kScreenHeight - 1) / kScreenHeight + (grid ? lines_before_row(i) : 0);
    at.width = at.column[kScreenWidth];
    at.height = at.row[kScreenHeight];
    at.x = (window_width - at.width) / 2;
    at.y = (window_height - at.height) / 2;
    return at;
}

ScreenPoint screen_point(const Layout& at, int window_x, int window_y) {
    // The last screen pixel whose first window pixel is at or before the
    // position, held to the screen.
    const auto find = [](const auto& starts, int offset, int count) {
        const auto after = std::upper_bound(starts.begin(), starts.end() - 1, offset);
        return std::clamp(static_cast<int>(after - starts.begin()) - 1, 0, count - 1);
    };
    return {find(at.column, window_x - at.x, kScreenWidth), find(at.row, window_y - at.y, kScreenHeight)};
}

}  // namespace ulpa::hosts::sdl
