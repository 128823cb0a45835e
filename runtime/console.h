// The text console over the graphics screen, and the keyboard.
//
// An 80 x 30 grid of 8 x 16 cells; the text window is rows 1..29, and a line
// end on row 29 scrolls pixel rows 16..463. Characters replace their whole cell,
// glyph pixels colour 15, the rest colour 0.
//
// Which output reaches the DOS console stream (the transcript) shows in the
// name: write_* and print_line draw and log, draw_* only draw (redraws, and
// text the line editor logs once when its line ends), log_* only log.
#pragma once

#include <cstdint>
#include <string_view>

namespace ulpa::runtime {

constexpr int kTextColumns = 80;
constexpr int kTextRows = 30;
constexpr int kTextWindowRows = 29;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

struct TextCursor {
    int row = 1;     // 1..29
    int column = 1;  // 1..81: 81 after a character in column 80
};

// The one text cursor of the program.
TextCursor& text_cursor();

// Back to row 1, column 1 (the mode set does this).
void reset_text_console();

// Every row of the text screen blank, the cursor at row 1, column 1.
void clear_screen();

// One character at the cursor (a line end first when the column is 81). The
// bell character (7) beeps instead of drawing.
void write_char(std::uint8_t c);
void write_text(std::string_view text);
void write_line_end();

// The text, a line end before it when it does not fit the rest of the row
// (unless the cursor is in column 1), and a line end after it.
void print_line(std::string_view text);

// Drawing without the transcript: a glyph into a cell, one at the cursor as
// write_char places it, and the cursor's move to the next row (scrolling on
// the last).
void draw_glyph(int row, int column, std::uint8_t c);
void draw_char(std::uint8_t c);
void draw_line_end();

// Bytes straight into the transcript, nothing drawn.
void log_text(std::string_view text);

// The bell.
void beep();

// What a key poll found: nothing, one character, or 0 and a scan code.
struct KeyText {
    std::uint8_t size = 0;
    std::uint8_t bytes[2] = {0, 0};
    bool operator==(std::string_view text) const {
        if (text.size() != size) return false;
        for (std::uint8_t i = 0; i < size; ++i)
            if (static_cast<std::uint8_t>(text[i]) != bytes[i]) return false;
        return true;
    }
};

// The key text of the next waiting key; empty at once when none waits.
KeyText poll_key();

}  // namespace ulpa::runtime
