// The pointer sprite: the editor's own arrow, drawn into the picture.
//
// The arrow is part of the screen like any painted pixel, so the block under
// it is kept in the background save and put back before the arrow moves or
// anything near it is drawn or read.
#include <array>
#include <cstdint>

#include "editor/state.h"
#include "runtime/screen.h"

namespace ulpa::editor {

namespace {

constexpr std::uint8_t T = 99;  // transparent: the picture shows through

// 16 rows of 10 codes, read as one sequence: row by row, left to right.
constexpr std::array<std::uint8_t, kPointerWidth * kPointerHeight> kPointerShape = {
    0, 0,  T,  T,  T,  T,  T,  T,  T,  T,
    0, 15, 0,  T,  T,  T,  T,  T,  T,  T,
    0, 15, 15, 0,  T,  T,  T,  T,  T,  T,
    0, 15, 15, 15, 0,  T,  T,  T,  T,  T,
    0, 15, 15, 15, 15, 0,  T,  T,  T,  T,
    0, 15, 15, 15, 15, 15, 0,  T,  T,  T,
    0, 15, 15, 15, 15, 15, 15, 0,  T,  T,
    0, 15, 15, 15, 15, 15, 15, 15, 0,  T,
    0, 15, 15, 15, 15, 15, 15, 15, 15, 0,
    0, 15, 15, 15, 15, 15, 0,  0,  0,  0,
    0, 15, 15, 0,  15, 15, 0,  T,  T,  T,
    0, 15, 0,  T,  0,  15, 15, 0,  T,  T,
    0, 0,  T,  T,  0,  15, 15, 0,  T,  T,
    T, T,  T,  T,  T,  0,  15, 15, 0,  T,
    T, T,  T,  T,  T,  0,  15, 15, 0,  T,
    T, T,  T,  T,  T,  T,  0,  0,  0,  T,
};

// The largest block the arrow covers must fit the background save.
static_assert(runtime::block_size(kPointerWidth, kPointerHeight) <= kBackgroundSaveBytes);

}  // namespace

void save_under_pointer() {
    // Cut off at the right and bottom edges: a block reaching past the screen
    // could not be put back.
    const int right = state.x <= kScreenRight - kPointerWidth ? state.x + kPointerWidth - 1 : kScreenRight;
    const int bottom = state.y <= kScreenBottom - kPointerHeight ? state.y + kPointerHeight - 1 : kScreenBottom;
    runtime::save_block(state.x, state.y, right, bottom, state.background);
}

void draw_pointer() {
    // Every drawing reads the whole table from its start. Pixels past the
    // edges are skipped by set_pixel: what remains is exactly the saved block.
    const std::uint8_t* next = kPointerShape.data();
    for (runtime::Real r = 0; r <= kPointerHeight - 1; r += 1) {
        for (runtime::Real c = 0; c <= kPointerWidth - 1; c += 1) {
            const std::uint8_t v = *next++;
            if (v != T) runtime::set_pixel(state.x + c, state.y + r, v);
        }
    }
}

void restore_under_pointer() { runtime::restore_block(state.old_x, state.old_y, state.background); }

void show_pointer() {
    save_under_pointer();
    draw_pointer();
    state.old_x = state.x;
    state.old_y = state.y;
}

void track_pointer() {
    if (state.x != state.old_x || state.y != state.old_y) {
        restore_under_pointer();
        show_pointer();
    }
}

}  // namespace ulpa::editor
