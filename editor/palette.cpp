// The palette bar, the colour strip, colour picking and painting.
//
// The picture lives on the screen, where picking reads it back: painting and
// picking each take the arrow off first, so that the arrow is never read as
// picture nor painted over and then put back. Painting also writes the cell
// in the record (editor/record.h), where the rest of the system reads the
// picture whole.
#include <cmath>

#include "editor/record.h"
#include "editor/state.h"
#include "runtime/screen.h"

namespace ulpa::editor {

using runtime::Real;

void draw_palette() {
    // Each swatch is one column wider than it shows; the next one covers that
    // column, and the fill clips the last one at the screen's edge.
    for (Real i = 0; i <= 15; i += 1) {
        const Real left = i * kSwatchWidth;
        runtime::fill_rectangle(left, Real{0}, left + kSwatchWidth, Real{kPaletteBottom}, runtime::to_integer(i));
    }
}

void draw_colour_strip() { runtime::fill_rectangle(0, 0, kScreenRight, kStripBottom, state.colour); }

void pick_colour() {
    restore_under_pointer();
    state.colour = runtime::read_pixel(int{state.x}, int{state.y});
    draw_colour_strip();
    show_pointer();  // saves the block after the strip is redrawn under it
}

void fill_cell(Real cx, Real cy, int colour) {
    runtime::fill_rectangle(cx, cy, cx + (kCellSize - 1), cy + (kCellSize - 1), colour);
}

void paint_cell() {
    restore_under_pointer();
    const Real cx = std::floor(static_cast<Real>(state.x) / kCellSize) * kCellSize;
    const Real cy = std::floor(static_cast<Real>(state.y) / kCellSize) * kCellSize;
    fill_cell(cx, cy, state.colour);
    record.paint(static_cast<int>(cx), static_cast<int>(cy), state.colour);
    show_pointer();
}

}  // namespace ulpa::editor
