// The line editor of the number prompt: one line of up to 255 characters,
// typed and edited in place on the text console.
//
// The line starts at the text cursor. Character i stands i cells after the
// start, continuing on the next rows when it passes column 80; new rows are
// made with the console's own line ends, only when a character needs one, so
// on row 29 the text window scrolls. The editing position is marked by
// inverting its cell (the whole cell in overwrite mode, the lower half in
// insert mode); the mark is taken off before anything is drawn or the cursor
// moves on, so it never stays.
//
// Nothing of the editing goes to the transcript but beeps: the line is logged
// once, as it stands, when it ends. No allocation: the buffer is fixed.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "machine/machine.h"

namespace ulpa::runtime {

class LineEditor {
public:
    static constexpr int kCapacity = 255;

    enum class Outcome : std::uint8_t {
        Editing,  // the line goes on
        Entered,  // Enter: the line is logged, the cursor is in column 1 below the editing position
        Break,    // Ctrl+C or Ctrl+Break: the line is logged, the cursor stands right after it
    };

    // An empty line at the text cursor, in overwrite mode, with its mark shown.
    LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // One key as the keyboard BIOS gives it. Once the line has ended, keys
    // change nothing and the outcome stays.
    Outcome press(machine::KeyPair key);

    std::string_view text() const {
        return {reinterpret_cast<const char*>(buffer_.data()), static_cast<std::size_t>(length_)};
    }
    int length() const { return length_; }
    int position() const { return position_; }
    bool inserting() const { return inserting_; }

    // The text cell where character `index` (0..length) stands now; the end
    // of a line whose last character is in column 80 is column 81 of its row.
    struct Cell {
        int row, column;
    };
    Cell cell(int index) const;

private:
    Cell layout(int index) const;
    void make_room_for(int index);
    void redraw_from(int index);
    void show_mark();
    void hide_mark();
    void invert(Cell at, int first_pixel_row);

    void type(std::uint8_t c);
    void erase(int index);
    void end_line(Outcome how);

    // What each editing key does (key_table in the source lists them).
    using Action = void (LineEditor::*)();
    struct KeyTable {
        std::array<Action, 256> by_char;  // keys with a character of their own
        std::array<Action, 256> by_scan;  // keys without: by their scan code
    };
    static const KeyTable& key_table();
    void enter();
    void break_off();
    void backspace();
    void delete_here();
    void escape();
    void toggle_insert();
    void left();
    void right();
    void home();
    void end();
    void refuse();

    std::array<std::uint8_t, kCapacity> buffer_{};
    int length_ = 0;
    int position_ = 0;
    bool inserting_ = false;
    Outcome outcome_ = Outcome::Editing;

    // Where character 0 stands (column 1..80), how many rows the line has made
    // on the screen, and how many cells show a character of it.
    int start_row_ = 1;
    int start_column_ = 1;
    int rows_ = 1;
    int shown_ = 0;

    // The mark as drawn: its cell and the first of its pixel rows (0 or 8).
    bool mark_shown_ = false;
    Cell mark_{1, 1};
    int mark_top_ = 0;
};

// Reads one line with the line editor at the text cursor, waiting for keys,
// and gives its text (valid while `editor` lives). Ctrl+C and Ctrl+Break end
// the program with "*Break*".
std::string_view read_line(LineEditor& editor);

}  // namespace ulpa::runtime
