#include "hosts/canvas_cells.h"

#include <algorithm>

namespace ulpa::hosts {

namespace {

bool covered(const Arrow& a, int x, int y) {
    return x >= a.x && x < a.x + kArrowWidth && y >= a.y && y < a.y + kArrowHeight;
}

// The current colour: the colour strip along the top, 640 pixels wide, of
// which the 10-pixel arrow leaves one end or the other uncovered.
std::uint8_t strip_colour(const Vga& vga, const Arrow& arrow) {
    const int x = covered(arrow, 0, 0) ? kScreenWidth - 1 : 0;
    return vga.at(x, 0);
}

}  // namespace

Arrow arrow_at(int mouse_x, int mouse_y) {
    return {std::clamp(mouse_x, 0, kScreenWidth - 1), std::clamp(mouse_y, 0, kScreenHeight - 1)};
}

std::optional<std::uint8_t> read_cell(const Vga& vga, int column, int row, const std::optional<Arrow>& arrow) {
    const int left = column * kCellSize, top = kCanvasTop + row * kCellSize;
    const int right = left + kCellSize - 1, bottom = top + kCellSize - 1;
    if (!arrow) return vga.at(left, top);
    // A corner of the cell outside the arrow, if any is: the arrow is a
    // rectangle, so if all four corners are under it, so is all the cell.
    for (const auto& [x, y] : {std::pair{left, top}, {right, top}, {left, bottom}, {right, bottom}})
        if (!covered(*arrow, x, y)) return vga.at(x, y);
    return std::nullopt;
}

void SavedPicture::start(const Cells& picture) {
    saved_ = picture;
    shown_ = picture;
    differing_ = 0;
}

void SavedPicture::set(int column, int row, std::uint8_t colour) {
    auto& shown = shown_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    if (shown == colour) return;
    const std::uint8_t saved = saved_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    if (shown == saved) ++differing_;
    else if (colour == saved) --differing_;
    shown = colour;
}

void SavedPicture::look(const Vga& vga, const MouseState& last) {
    // Nothing stored since the last look: the record holds nothing new.
    if (vga.writes == writes_seen_) return;
    writes_seen_ = vga.writes;
    const Arrow arrow = arrow_at(last.x, last.y);
    // The cell under the tip, painted by that sample if it was a paint.
    const bool painted = last.buttons == 1 && arrow.y > kCanvasTop;
    const int tip_column = arrow.x / kCellSize, tip_row = (arrow.y - kCanvasTop) / kCellSize;
    for (const Rect& part : vga.changes.rects()) {
        if (part.y + part.height <= kCanvasTop) continue;
        const int first_column = part.x / kCellSize;
        const int last_column = std::min(kColumns - 1, (part.x + part.width - 1) / kCellSize);
        const int first_row = std::max(0, (part.y - kCanvasTop) / kCellSize);
        const int last_row = std::min(kRows - 1, (part.y + part.height - 1 - kCanvasTop) / kCellSize);
        for (int r = first_row; r <= last_row; ++r)
            for (int c = first_column; c <= last_column; ++c) {
                if (const auto colour = read_cell(vga, c, r, arrow))
                    set(c, r, *colour);
                else if (painted && c == tip_column && r == tip_row)
                    set(c, r, strip_colour(vga, arrow));
            }
    }
}

void SavedPicture::saved() {
    saved_ = shown_;
    differing_ = 0;
}

}  // namespace ulpa::hosts
