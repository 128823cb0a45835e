// The picture export: ulpa.bas (or the file the picture was opened from), a
// program that redraws the picture.
#include <cstddef>
#include <string_view>

#include "editor/prompt.h"
#include "editor/record.h"
#include "editor/state.h"
#include "picture/writer.h"
#include "runtime/console.h"
#include "runtime/file.h"
#include "runtime/number_input.h"
#include "runtime/screen.h"

namespace ulpa::editor {

namespace {

using runtime::Real;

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
    const Real pistekoko = runtime::input_number(kPointSizePrompt);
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
    std::size_t bytes = 0;
    for (int n = 1; n <= picture::kLines; ++n) {
        const std::size_t size = picture::program_line(n, pistekoko, cells, line);
        runtime::write_output(std::string_view(line, size));
        bytes += size;
    }
    runtime::close_output();
    // A write or a close that failed has ended the program: the file holds this.
    record.exported(cells, bytes, pistekoko);

    show_pointer();
}

}  // namespace ulpa::editor
