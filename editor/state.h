// The editor's program-wide state: one of each, all 0 when the program starts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "runtime/interrupt.h"
#include "runtime/screen.h"

namespace ulpa::editor {

// Screen areas.
using runtime::kScreenBottom;
using runtime::kScreenRight;
constexpr int kStripBottom = 5;     // the colour strip: y 0..5
constexpr int kPaletteBottom = 39;  // the palette bar: y 0..39
constexpr int kCanvasTop = 40;
constexpr int kSwatchWidth = 40;
constexpr int kCellSize = 10;
constexpr int kPointerWidth = 10;
constexpr int kPointerHeight = 16;
constexpr int kBackgroundSaveBytes = 374;  // 187 words
constexpr int kColumns = 64;  // cells a canvas row
constexpr int kRows = 44;     // canvas rows

// A whole canvas: the colour index 0..15 of cell (c, r) at [r][c].
using Canvas = std::array<std::array<std::uint8_t, kColumns>, kRows>;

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

// The program itself: start-up and the event loop. Never returns; it ends
// through the run-time's end sequence.
void ulpa_main();

// What the next ulpa_main starts with. After start_with, its start-up paints
// every cell of `picture` right after the screen mode is set, and the export
// saves to `file`, the file the picture came from. After start_empty (the
// default) the canvas starts black and the export saves ulpa.bas in the
// current directory, as it always has.
void start_with(const Canvas& picture, std::string file);
void start_empty();

// The file the export saves to.
const std::string& save_file();

// Mouse access.
void mouse_reset();
void mouse_status();
void mouse_limits(std::int16_t xmin, std::int16_t xmax, std::int16_t ymin, std::int16_t ymax);

// Palette, colour choice and painting.
void draw_palette();
void draw_colour_strip();
void pick_colour();
void paint_cell();

// Pointer sprite.
void save_under_pointer();
void draw_pointer();
void restore_under_pointer();
void show_pointer();
void track_pointer();

// Picture export.
void export_picture();

}  // namespace ulpa::editor
