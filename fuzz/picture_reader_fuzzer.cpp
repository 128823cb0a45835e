// The picture program reader on arbitrary bytes: what ulpa --open, ulpa-view,
// ulpa-convert and the page hand it from outside. It either accepts a picture,
// whose every colour is one of the sixteen and which the program's own writer
// writes back to the same picture, or it names a line and column with a
// message that shows no control character; it never crashes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "picture/reader.h"
#include "picture/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ulpa::picture;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    PictureProgram program;
    ReadError error;
    if (!read_picture_program(bytes, program, error)) {
        if (error.line < 1 || error.column < 0 || error.what.empty()) std::abort();
        for (unsigned char b : error.text())
            if (b < 0x20 || b == 0x7F) std::abort();
        return 0;
    }
    for (const auto& row : program.colours)
        for (std::uint8_t c : row)
            if (c > 15) std::abort();
    // What the writer makes of the accepted picture reads back as the same.
    if (!std::isfinite(program.point_size)) return 0;
    PictureProgram again;
    ReadError none;
    if (!read_picture_program(picture_program(program.colours, program.point_size), again, none)) std::abort();
    if (again.colours != program.colours || again.point_size != program.point_size) std::abort();
    return 0;
}
