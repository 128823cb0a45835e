#include "runtime/line_editor.h"

#include <algorithm>
#include <cstring>

#include "machine/keys.h"
#include "runtime/console.h"
#include "runtime/end.h"
#include "runtime/pc.h"

namespace ulpa::runtime {

namespace {

constexpr std::uint8_t kInvert = 15;
constexpr int kInsertMarkTop = kCellHeight / 2;  // the lower half of the cell

bool graphics() { return pc().adapter().mode == machine::kGraphicsMode; }

}  // namespace

// The line may start in column 81, after a prompt that filled its row: like
// the console, the next row is made only when a character needs it.
LineEditor::LineEditor() {
    start_row_ = text_cursor().row;
    start_column_ = text_cursor().column;
    show_mark();
}

// Character i stands i cells after the start, continuing on the next rows.
LineEditor::Cell LineEditor::layout(int index) const {
    const int offset = start_column_ - 1 + index;
    return {start_row_ + offset / kTextColumns, offset % kTextColumns + 1};
}

// The end of the line after a character in column 80 has no cell of its own:
// it is column 81 of that row, as the console's cursor is, so a line that
// exactly fills its row makes no new row until a further character comes.
LineEditor::Cell LineEditor::cell(int index) const {
    const Cell at = layout(index);
    const bool after_column_80 = at.column == 1 && start_column_ - 1 + index > 0;
    if (index == length_ && after_column_80) return {at.row - 1, kTextColumns + 1};
    return at;
}

// The line's rows on the screen reach down to the cell of character `index`,
// made one by one with line ends from the line's last row. A line end on the
// last row of the text window scrolls it, and the line moves up with it.
void LineEditor::make_room_for(int index) {
    const int needed = layout(index).row - start_row_ + 1;
    while (rows_ < needed) {
        const int last = start_row_ + rows_ - 1;
        text_cursor() = TextCursor{last, kTextColumns + 1};
        draw_line_end();
        if (text_cursor().row == last) --start_row_;
        ++rows_;
    }
}

// The characters from `index` to the end in their cells, and blanks where
// characters stood before the line got shorter.
void LineEditor::redraw_from(int index) {
    for (int i = index; i < length_; ++i) {
        const Cell at = layout(i);
        draw_glyph(at.row, at.column, buffer_[static_cast<std::size_t>(i)]);
    }
    for (int i = std::max(index, length_); i < shown_; ++i) {
        const Cell at = layout(i);
        draw_glyph(at.row, at.column, ' ');
    }
    shown_ = length_;
}

void LineEditor::invert(Cell at, int first_pixel_row) {
    auto& vga = pc().adapter();
    const int x0 = (at.column - 1) * kCellWidth;
    const int y0 = (at.row - 1) * kCellHeight;
    // Recorded once, as draw_glyph records its cell: the mark comes and goes
    // with every key.
    for (int y = y0 + first_pixel_row; y < y0 + kCellHeight; ++y) {
        std::uint8_t* line = &vga.pixels[static_cast<std::size_t>(y) * machine::kScreenWidth + static_cast<std::size_t>(x0)];
        for (int i = 0; i < kCellWidth; ++i) line[i] ^= kInvert;
    }
    vga.stored({x0, y0 + first_pixel_row, kCellWidth, kCellHeight - first_pixel_row});
}

void LineEditor::show_mark() {
    // The start-up text mode has no pixels to invert, and no number is asked
    // for there; the line is edited all the same.
    if (mark_shown_ || !graphics()) return;
    mark_ = cell(position_);
    // In column 81 there is no cell to mark: the mark is gone until the
    // position moves back or a further character starts the next row.
    if (mark_.column > kTextColumns) return;
    mark_top_ = inserting_ ? kInsertMarkTop : 0;
    invert(mark_, mark_top_);
    mark_shown_ = true;
}

// Inverting again gives back exactly what the cell held.
void LineEditor::hide_mark() {
    if (!mark_shown_) return;
    invert(mark_, mark_top_);
    mark_shown_ = false;
}

void LineEditor::type(std::uint8_t c) {
    const bool grows = inserting_ || position_ == length_;
    if (grows && length_ == kCapacity) {
        beep();
        return;
    }
    auto* at = buffer_.data() + position_;
    if (inserting_) std::memmove(at + 1, at, static_cast<std::size_t>(length_ - position_));
    *at = c;
    if (grows) ++length_;
    make_room_for(length_ - 1);
    if (inserting_) {
        redraw_from(position_);
    } else {
        const Cell here = layout(position_);
        draw_glyph(here.row, here.column, c);
        shown_ = std::max(shown_, length_);
    }
    ++position_;
}

void LineEditor::erase(int index) {
    auto* at = buffer_.data() + index;
    std::memmove(at, at + 1, static_cast<std::size_t>(length_ - index - 1));
    --length_;
    redraw_from(index);
}

void LineEditor::end_line(Outcome how) {
    outcome_ = how;
    log_text(text());
    if (how == Outcome::Entered) {
        const Cell here = cell(position_);
        text_cursor() = TextCursor{here.row, here.column};
        write_line_end();
    } else {
        // "*Break*" follows the typed text straight away.
        const Cell end = cell(length_);
        text_cursor() = TextCursor{end.row, end.column};
    }
}

// The editing keys, one action each. A key with a character of its own is
// known by that character (whatever its scan code), the others by their scan
// code. Every other key with a character of at least a blank types it; the
// rest do nothing.
const LineEditor::KeyTable& LineEditor::key_table() {
    struct Binding {
        std::string_view key;
        Action action;
    };
    static constexpr Binding kBindings[] = {
        {"Enter", &LineEditor::enter},        {"Ctrl+C", &LineEditor::break_off},
        {"Ctrl+Break", &LineEditor::break_off}, {"Backspace", &LineEditor::backspace},
        {"Del", &LineEditor::delete_here},    {"Esc", &LineEditor::escape},
        {"Ins", &LineEditor::toggle_insert},  {"Left", &LineEditor::left},
        {"Right", &LineEditor::right},        {"Home", &LineEditor::home},
        {"End", &LineEditor::end},            {"Up", &LineEditor::refuse},
        {"Down", &LineEditor::refuse},
    };
    static const KeyTable table = [] {
        KeyTable t{};
        for (const Binding& b : kBindings) {
            const machine::KeyPair k = *machine::key_by_name(b.key);
            if (k.ch != 0)
                t.by_char[k.ch] = b.action;
            else
                t.by_scan[k.scan] = b.action;
        }
        return t;
    }();
    return table;
}

LineEditor::Outcome LineEditor::press(machine::KeyPair key) {
    if (outcome_ != Outcome::Editing) return outcome_;
    hide_mark();
    // Keys without a character come as 0 and a scan code, or as 224 or 240
    // and a scan code from the grey cursor block; Ctrl+Break leaves 0 and 0.
    const bool extended = key.ch == 0 || ((key.ch == 224 || key.ch == 240) && key.scan != 0);
    const KeyTable& keys = key_table();
    const Action action = extended ? keys.by_scan[key.scan] : keys.by_char[key.ch];
    if (action)
        (this->*action)();
    else if (!extended && key.ch >= ' ')
        type(key.ch);
    if (outcome_ == Outcome::Editing) show_mark();
    return outcome_;
}

void LineEditor::enter() {
    inserting_ = false;
    end_line(Outcome::Entered);
}

void LineEditor::break_off() { end_line(Outcome::Break); }

// At the start of the line it takes the character under the cursor instead.
void LineEditor::backspace() {
    if (position_ > 0) {
        --position_;
        erase(position_);
    } else if (length_ > 0) {
        erase(0);
    }
}

void LineEditor::delete_here() {
    if (position_ < length_) erase(position_);
}

void LineEditor::escape() {
    inserting_ = false;
    length_ = 0;
    position_ = 0;
    redraw_from(0);
}

void LineEditor::toggle_insert() { inserting_ = !inserting_; }

void LineEditor::left() {
    inserting_ = false;
    if (position_ > 0) --position_;
}

// At the end of the line it types a blank.
void LineEditor::right() {
    inserting_ = false;
    if (position_ < length_)
        ++position_;
    else
        type(' ');
}

void LineEditor::home() {
    inserting_ = false;
    position_ = 0;
}

void LineEditor::end() {
    inserting_ = false;
    position_ = length_;
}

// There is only one line to move to.
void LineEditor::refuse() { beep(); }

std::string_view read_line(LineEditor& editor) {
    for (;;) {
        switch (editor.press(pc().wait_key())) {
            case LineEditor::Outcome::Editing:
                break;
            case LineEditor::Outcome::Entered:
                return editor.text();
            case LineEditor::Outcome::Break:
                break_end();
        }
    }
}

}  // namespace ulpa::runtime
