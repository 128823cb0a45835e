// Reading a saved picture program (ulpa.bas) back: its point size and the
// colour codes of its 44 DATA lines.
//
// Only the exact form the editor writes is taken: the eight program lines, the
// empty line and 44 DATA lines of 64 two-digit codes 00..15 joined by ",", 53
// lines in all, nothing before or after. Decisions where that form leaves room:
//   - Line ends are CR LF or LF. Line 1 decides which; every line, the last
//     one included, must end the same way. A missing final line end, a CR
//     without its LF and a mix of both styles are refused.
//   - The point size on line 2 is "pistekoko =", a sign position (a blank or
//     "-"), a number and one blank. The number is digits with at most one
//     point (at least one digit) and optionally an exponent "E", "+" or "-"
//     and two or more digits: every text the editor writes (" 5", "-.5",
//     " 1.234568E+07", " 1E-08") and nothing of another shape. It is read as
//     the editor's number input reads it, correctly rounded to single
//     precision; one beyond the single range is refused.
//   - Nothing else is forgiven: no blanks around the codes, no lower-case
//     words, no text after the last line.
//
// A refusal names the first problem: line and column (1-based, in bytes),
// what was expected there and what was found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "picture/canvas.h"
#include "picture/program_text.h"

namespace ulpa::picture {

// How much of a file is worth reading: every picture program is below 9000
// bytes, and the reader stops at the first problem, which in a longer file
// always lies well inside this much. Whoever reads the file hands over at
// most this many of its first bytes.
constexpr std::size_t kReadLimit = 64 * 1024;

struct PictureProgram {
    float point_size = 0;  // `pistekoko`, line 2, in the program's single precision
    // Colour code 0..15 of cell (c, r), row r from the DATA line 10 + r.
    Canvas colours{};
    std::uint8_t colour(int c, int r) const {
        return colours[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    }
};

struct ReadError {
    int line = 0;
    int column = 0;
    std::string what;    // "expected a colour code 00..15, found \"1x\""
    std::string wanted;  // "expected a colour code 00..15": the file's own bytes left out
    // "line 17, column 42: expected a colour code 00..15, found \"1x\"", or
    // without what was found, for a file whose bytes are not the reader's to
    // show (one named by someone else's script).
    std::string text(bool show_found = true) const;
};

// `bytes` as a picture program; false with the first problem in `error`.
// `program` is changed only when the whole text is accepted. Only bytes: the
// file is read by whoever has one (hosts/picture_file.h on a disk, the page
// from what it is handed).
bool read_picture_program(std::string_view bytes, PictureProgram& program, ReadError& error);

}  // namespace ulpa::picture
