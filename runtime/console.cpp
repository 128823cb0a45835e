#include "runtime/console.h"

#include <cstring>

#include "runtime/pc.h"

namespace ulpa::runtime {

namespace {

TextCursor cursor;

constexpr std::uint8_t kBell = 7;
constexpr std::uint16_t kBlankTextCell = 0x0720;  // a blank, light grey on black
constexpr int kStartupTextRows = 25;

bool graphics() { return pc().adapter().mode == machine::kGraphicsMode; }

int window_rows() { return graphics() ? kTextWindowRows : kStartupTextRows; }

void scroll_window() {
    auto& vga = pc().adapter();
    if (!graphics()) {
        std::memmove(vga.text.data(), vga.text.data() + kTextColumns, (kStartupTextRows - 1) * kTextColumns * 2);
        for (int i = 0; i < kTextColumns; ++i) vga.text[(kStartupTextRows - 1) * kTextColumns + i] = kBlankTextCell;
        return;
    }
    // Pixel rows 16..463 move up by one text row; the freed row goes black.
    // Row 30 (y 464..479) lies outside the window and stays.
    constexpr std::size_t row_bytes = machine::kScreenWidth * kCellHeight;
    constexpr std::size_t window_bytes = row_bytes * kTextWindowRows;
    std::memmove(vga.pixels.data(), vga.pixels.data() + row_bytes, window_bytes - row_bytes);
    std::memset(vga.pixels.data() + window_bytes - row_bytes, 0, row_bytes);
    vga.stored({0, 0, machine::kScreenWidth, kCellHeight * kTextWindowRows});
}

void advance_line() {
    cursor.column = 1;
    if (cursor.row >= window_rows())
        scroll_window();
    else
        ++cursor.row;
}

}  // namespace

TextCursor& text_cursor() { return cursor; }

void reset_text_console() { cursor = TextCursor{}; }

void clear_screen() {
    auto& vga = pc().adapter();
    if (graphics()) {
        std::memset(vga.pixels.data(), 0, machine::kScreenWidth * kCellHeight * kTextWindowRows);
        vga.stored({0, 0, machine::kScreenWidth, kCellHeight * kTextWindowRows});
    } else {
        vga.text.fill(kBlankTextCell);
    }
    cursor = TextCursor{};
}

void draw_glyph(int row, int column, std::uint8_t c) {
    auto& vga = pc().adapter();
    if (!graphics()) {
        if (row <= kStartupTextRows) vga.text[static_cast<std::size_t>((row - 1) * kTextColumns + column - 1)] = 0x0700 | c;
        return;
    }
    const auto& glyph = machine::font_glyph(c);
    const int x0 = (column - 1) * kCellWidth;
    const int y0 = (row - 1) * kCellHeight;
    // Stored straight and recorded once as the whole cell: pixel by pixel the
    // change record would grow its rectangle a score of times per glyph, most
    // of what a key costs at the prompt.
    for (int r = 0; r < kCellHeight; ++r) {
        std::uint8_t* line = &vga.pixels[static_cast<std::size_t>(y0 + r) * machine::kScreenWidth + static_cast<std::size_t>(x0)];
        for (int i = 0; i < kCellWidth; ++i) line[i] = glyph[static_cast<std::size_t>(r)] & (0x80 >> i) ? 15 : 0;
    }
    vga.stored({x0, y0, kCellWidth, kCellHeight});
}

void draw_char(std::uint8_t c) {
    if (cursor.column > kTextColumns) advance_line();
    draw_glyph(cursor.row, cursor.column, c);
    ++cursor.column;
}

void draw_line_end() { advance_line(); }

void log_text(std::string_view text) {
    for (char c : text) pc().console_out(static_cast<std::uint8_t>(c));
}

void beep() { pc().console_out(kBell); }

void write_char(std::uint8_t c) {
    if (c == kBell) {
        beep();
        return;
    }
    pc().console_out(c);
    draw_char(c);
}

void write_text(std::string_view text) {
    for (char c : text) write_char(static_cast<std::uint8_t>(c));
}

void write_line_end() {
    pc().console_out('\r');
    pc().console_out('\n');
    advance_line();
}

void print_line(std::string_view text) {
    const auto room = static_cast<std::size_t>(kTextColumns + 1 - cursor.column);
    if (text.size() > room && cursor.column != 1) write_line_end();
    write_text(text);
    write_line_end();
}

KeyText poll_key() {
    auto& m = pc();
    KeyText k;
    if (!m.key_waiting()) return k;
    machine::KeyPair key = m.take_key();
    // The grey cursor block of an enhanced keyboard marks its keys with 224 or
    // 240; typed as a character (no scan code) 224 is a letter.
    const bool extended = key.ch == 0 || ((key.ch == 224 || key.ch == 240) && key.scan != 0);
    if (extended) {
        k.size = 2;
        k.bytes[0] = 0;
        k.bytes[1] = key.scan;
    } else {
        k.size = 1;
        k.bytes[0] = key.ch;
    }
    return k;
}

}  // namespace ulpa::runtime
