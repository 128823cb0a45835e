// The picture export: ulpa.bas (or the file the picture was opened from), a
// program that redraws the picture.
#include <cstddef>
#include <span>
#include <string_view>

#include "editor/state.h"
#include "picture/writer.h"
#include "runtime/console.h"
#include "runtime/file.h"
#include "runtime/number_input.h"
#include "runtime/screen.h"

namespace ulpa::editor {

namespace {

using runtime::Real;

constexpr char kPrompt[] = "Pisteen koko ulpaa avatessa (1-10): ";
constexpr Real kLastColumn = 63;  // 64 cells a row
constexpr Real kLastRow = 43;     // 44 rows

// The screen as it was before the prompt. The prompt, the answer and every
// "Redo from start" are written into the picture (and a line end on the last
// text row scrolls it), yet the picture is what the export reads and what the
// user goes on painting; so it is put back whole after the answer.
runtime::ScreenCopy before_prompt;

// The cells as the export reads them, kept here: nothing is allocated while
// the program runs.
Canvas cells;

}  // namespace

void export_picture(std::string_view file) {
    restore_under_pointer();

    runtime::copy_screen(before_prompt);
    runtime::text_cursor() = runtime::TextCursor{1, 1};
    const Real pistekoko = runtime::input_number(kPrompt);
    runtime::restore_screen(before_prompt);

    draw_palette();
    draw_colour_strip();

    // One pixel a cell, its top-left one.
    for (Real r = 0; r <= kLastRow; ++r)
        for (Real c = 0; c <= kLastColumn; ++c)
            cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                static_cast<std::uint8_t>(runtime::read_pixel(c * kCellSize, kCanvasTop + r * kCellSize));

    runtime::open_output(file);
    char line[picture::kLongestLine];
    for (int n = 1; n <= picture::kLines; ++n)
        runtime::write_output(std::string_view(line, picture::program_line(n, pistekoko, cells, line)));
    runtime::close_output();

    show_pointer();
}

picture::Canvas current_picture() {
    Canvas now;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            now[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                static_cast<std::uint8_t>(runtime::read_pixel(c * kCellSize, kCanvasTop + r * kCellSize) & 15);
    // Whenever the editor waits, the arrow is on the screen at the old
    // pointer position and the background save holds what it covers (or,
    // during the prompt, what is back on the screen there anyway): a block
    // of width and height words, then each row's four bit planes.
    const std::span<const std::uint8_t> block(state.background);
    const int width = block[0] | block[1] << 8;
    const int height = block[2] | block[3] << 8;
    const std::size_t stride = static_cast<std::size_t>(width + 7) / 8;
    if (runtime::block_size(width, height) > block.size()) return now;
    for (int dy = 0; dy < height; ++dy) {
        const int y = state.old_y + dy;
        if (y < kCanvasTop || (y - kCanvasTop) % kCellSize != 0) continue;
        for (int dx = 0; dx < width; ++dx) {
            const int x = state.old_x + dx;
            if (x % kCellSize != 0) continue;
            const std::size_t row = 4 + static_cast<std::size_t>(dy) * 4 * stride;
            const std::size_t byte = static_cast<std::size_t>(dx) / 8;
            const int bit = 7 - dx % 8;
            std::uint8_t v = 0;
            for (std::size_t plane = 0; plane < 4; ++plane)
                v |= static_cast<std::uint8_t>((block[row + plane * stride + byte] >> bit & 1) << plane);
            now[static_cast<std::size_t>((y - kCanvasTop) / kCellSize)][static_cast<std::size_t>(x / kCellSize)] = v;
        }
    }
    return now;
}

}  // namespace ulpa::editor
