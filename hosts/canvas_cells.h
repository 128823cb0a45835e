// The picture as the screen shows it: the canvas's 64 x 44 cells read back
// from video memory, past the arrow that the editor draws into the same
// memory, and kept beside the picture as it was last saved, so that a host
// can tell the user that the picture has changed since.
//
// The editor keeps no picture of its own: its cells are pixels, and so is its
// arrow. Every cell it paints is a uniform 10 x 10 block, so one pixel of a
// cell is the cell, as long as the arrow does not cover that pixel. At each
// mouse sample the arrow's top-left corner stands where the previous sample
// put the mouse, a 10 x 16 rectangle: a cell is read at a pixel outside it.
// Only a cell that lies wholly inside that rectangle cannot be seen; it keeps
// the colour last known, unless the previous sample painted it (the tip on
// its top-left corner, the left button alone), in which case it holds the
// current colour, which the colour strip shows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "machine/host.h"
#include "picture/canvas.h"
#include "hosts/seam.h"
#include "hosts/input_queue.h"

namespace ulpa::hosts {

using picture::kCanvasTop;
using picture::kCellSize;
using picture::kColumns;
using picture::kRows;
constexpr int kArrowWidth = 10;
constexpr int kArrowHeight = 16;

// A whole picture: the colour index of cell (column c, row r) at [r][c].
using Cells = picture::Canvas;

// Where the arrow is drawn at a sample: its top-left corner at the mouse
// position that the previous sample reported, held within the screen as the
// driver holds it.
struct Arrow {
    int x = 0, y = 0;
};
Arrow arrow_at(int mouse_x, int mouse_y);

// Cell (column, row) of the screen, read at one of its pixels that `arrow`
// leaves uncovered (any pixel, without an arrow); none when the arrow covers
// the whole cell.
std::optional<std::uint8_t> read_cell(const Vga& vga, int column, int row, const std::optional<Arrow>& arrow);

// The picture on the screen against the picture as last saved. Nothing is
// allocated; a look reads only the cells that the screen's change record
// touches, and nothing at all when no pixel was stored since the last one.
class SavedPicture {
public:
    // The program starts with `picture` on the screen and as saved.
    void start(const Cells& picture);
    // At a mouse sample: the screen changed where its change record says
    // since the previous look, and `last` is the mouse state that the
    // previous sample reported (where the arrow stands, and what it did).
    void look(const Vga& vga, const MouseState& last);
    // The picture on the screen, as the last look found it, is now the saved
    // one. (The program wrote its file from the screen and has not drawn a
    // cell since.)
    void saved();

    // True from the first cell that differs from the saved picture until
    // they are all the same again.
    bool changed() const { return differing_ > 0; }
    const Cells& on_screen() const { return shown_; }

private:
    void set(int column, int row, std::uint8_t colour);

    Cells saved_{};
    Cells shown_{};
    int differing_ = 0;  // cells where shown_ and saved_ differ
    std::uint64_t writes_seen_ = ~std::uint64_t{0};  // the screen's store count at the last look
};

}  // namespace ulpa::hosts
