// Writing a picture program: the 53 lines that the editor's export saves, for
// the cells and the point size given, byte for byte. The export and
// ulpa-convert both write through this, so the two files can never differ.
#pragma once

#include <cstddef>
#include <string>

#include "picture/canvas.h"
#include "picture/program_text.h"

namespace ulpa::picture {

// The longest line with its CR LF: a DATA line, "DATA " and 64 codes.
constexpr std::size_t kLongestLine = 196 + 2;

// Line `number` (1 .. kLines) of the picture program, CR LF included, into
// `out`, which has room for kLongestLine bytes; returns its length. Nothing
// is allocated: the export writes line after line while the editor runs.
std::size_t program_line(int number, float point_size, const Canvas& cells, char* out);

// The whole picture program.
std::string picture_program(const Canvas& cells, float point_size);

}  // namespace ulpa::picture
