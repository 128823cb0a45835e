// The picture export: ulpa.bas (or the file the picture was opened from), a
// program that redraws the picture.
#include <cstddef>
#include <string_view>

#include "editor/state.h"
#include "picture/program_text.h"
#include "runtime/console.h"
#include "runtime/file.h"
#include "runtime/number_input.h"
#include "runtime/number_text.h"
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

// One line of the picture program, built in place and written with its CR LF.
// The longest, a DATA line, is 196 characters.
class Line {
public:
    void put(char c) { bytes_[size_++] = c; }
    void put(std::string_view text) {
        for (char c : text) put(c);
    }
    void write() {
        put('\r');
        put('\n');
        runtime::write_output(std::string_view(bytes_, size_));
        size_ = 0;
    }

private:
    char bytes_[256];
    std::size_t size_ = 0;
};

// A colour index as two decimal digits: "00" .. "15".
void put_colour_code(Line& line, std::int16_t v) {
    line.put(static_cast<char>('0' + v / 10));
    line.put(static_cast<char>('0' + v % 10));
}

}  // namespace

void export_picture(std::string_view file) {
    restore_under_pointer();

    runtime::copy_screen(before_prompt);
    runtime::text_cursor() = runtime::TextCursor{1, 1};
    const Real pistekoko = runtime::input_number(kPrompt);
    runtime::restore_screen(before_prompt);

    draw_palette();
    draw_colour_strip();

    runtime::open_output(file);
    Line line;
    line.put(picture::text::kFirstLine);
    line.write();
    line.put(picture::text::kPointSizePrefix);
    line.put(runtime::number_text(pistekoko).view());
    line.put(' ');
    line.write();
    for (std::string_view text : picture::text::kDrawingLoop) {
        line.put(text);
        line.write();
    }
    line.write();
    // One pixel a cell, its top-left one.
    for (Real r = 0; r <= kLastRow; ++r) {
        line.put(picture::text::kDataPrefix);
        for (Real c = 0; c <= kLastColumn; ++c) {
            put_colour_code(line, runtime::read_pixel(c * kCellSize, kCanvasTop + r * kCellSize));
            if (c < kLastColumn) line.put(',');
        }
        line.write();
    }
    runtime::close_output();

    show_pointer();
}

}  // namespace ulpa::editor
