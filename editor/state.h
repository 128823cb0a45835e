// The editor's program-wide state: one of each, all 0 when the program starts.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "editor/start.h"
#include "picture/canvas.h"
#include "runtime/interrupt.h"
#include "runtime/screen.h"

namespace ulpa::editor {

// Screen areas.
using runtime::kScreenBottom;
using runtime::kScreenRight;
constexpr int kStripBottom = 5;     // the colour strip: y 0..5
constexpr int kPaletteBottom = 39;  // the palette bar: y 0..39
using picture::kCanvasTop;
constexpr int kSwatchWidth = 40;
using picture::kCellSize;
constexpr int kPointerWidth = 10;
constexpr int kPointerHeight = 16;
constexpr int kBackgroundSaveBytes = 374;  // 187 words
using picture::Canvas;
using picture::kColumns;
using picture::kRows;

struct State {
    // Mouse access.
    runtime::RegisterBlock in{};
    runtime::RegisterBlock out{};
    std::int16_t mouse_present = 0;
    std::int16_t x = 0, y = 0;  // the mouse position of the last sample
    std::uint16_t buttons = 0;  // the button word of the last sample

    // Palette and painting.
    std::int16_t colour = 0;

    // Pointer sprite.
    std::int16_t old_x = 0, old_y = 0;
    std::array<std::uint8_t, kBackgroundSaveBytes> background{};
};

extern State state;

// The program itself: start-up and the event loop, from `start` (run() in
// editor/start.h runs it). Never returns; it ends through the run-time's end
// sequence.
void ulpa_main(const Start& start);

// Mouse access.
void mouse_reset();
void mouse_status();
void mouse_limits(std::int16_t xmin, std::int16_t xmax, std::int16_t ymin, std::int16_t ymax);

// Palette, colour choice and painting.
void draw_palette();
void draw_colour_strip();
void pick_colour();
void paint_cell();
// The 10 x 10 cell whose top-left pixel is (cx, cy), in `colour`, as
// paint_cell fills it (the arrow must be off).
void fill_cell(runtime::Real cx, runtime::Real cy, int colour);

// Pointer sprite.
void save_under_pointer();
void draw_pointer();
void restore_under_pointer();
void show_pointer();
void track_pointer();

// Picture export, to `file` (the start value's save_file).
void export_picture(std::string_view file);

}  // namespace ulpa::editor
