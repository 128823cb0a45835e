// ulpa-convert: a PNG from any editor to a picture program, and a picture
// program to a PNG of its cells.
#include <memory>
#include <string>
#include <string_view>

#include "apps/drawn_check.h"
#include "hosts/image.h"
#include "hosts/picture_file.h"
#include "hosts/png_file.h"
#include "hosts/script_text.h"
#include "picture/png_writer.h"
#include "picture/writer.h"
#include "session/command_line.h"
#include "session/exit_status.h"
#include "session/text.h"

namespace {

using namespace ulpa;
using session::OptionId;
using session::Program;

// Turns a PNG into a picture program or a picture program into a PNG, one file for one file. main
// reads the command line by the rules in kText, picks the direction from the two endings and
// refuses options that belong to the other direction. It then hands over to image_to_program or
// program_to_image, which read and convert IN completely before OUT is touched. Whatever status
// they return becomes the exit code.
const session::ProgramText kText{
    .program = Program::Convert,
    .usage = "Usage: ulpa-convert [OPTIONS] IN.png OUT.bas\n"
             "       ulpa-convert [OPTIONS] IN.bas OUT.png\n"
             "Converts between a picture program saved by ulpa and a PNG of its cells;\n"
             "the endings of IN and OUT say which way.\n"
             "\n"
             "A PNG of 64 x 44 pixels, or a whole multiple of that, is taken one cell to\n"
             "each block of pixels, and a 640 x 480 screenshot of the editor (known by\n"
             "the palette bar along its top) by the canvas below the bar: each cell the\n"
             "colour most of its pixels have. Colours go by their value, to the nearest\n"
             "of the sixteen; fully transparent pixels are colour 0. Any other image,\n"
             "a 640 x 480 photo too, is taken with --fit.\n",
    .operands = "IN or OUT",
    .min_operands = 2,
    .max_operands = 2,
    .too_few = "IN and OUT are both needed",
    .too_many = "only IN and OUT may be given",
    .epilogue = "OUT is replaced whole: when the conversion fails, an old OUT stays as it was.\n",
};

int failure(session::ExitStatus status, const std::string& message) {
    return session::failed(Program::Convert, status, message);
}

// An Overflow found by the drawing at the end does not change the exit status: by then OUT has
// been written as asked.
int image_to_program(const session::Options& options, const std::string& in, const std::string& out) {
    hosts::PngCells image;
    std::string error;
    if (!hosts::read_png_cells(in, {options.fit, options.dither}, image, error)) {
        // An empty error after a failed read means that the image's size was not taken; the
        // message is then built from what the read left in `image`.
        if (!error.empty()) return failure(session::kRefused, error);
        return failure(session::kRefused, hosts::about(in, hosts::size_not_taken(image) + ", or any size with --fit"));
    }
    const std::string program = picture::picture_program(image.cells, options.point_size);
    if (!hosts::write_whole_file(out, {reinterpret_cast<const std::uint8_t*>(program.data()), program.size()}, error))
        return failure(session::kNotWritten, error);
    // Written as asked, and said of as ulpa-view --check would say it.
    auto drawn = std::make_unique<apps::Drawn>();
    // The last argument, false, makes an Overflow a warning, so this returns kDone whatever the
    // drawing shows.
    return apps::check_drawing(Program::Convert, out, {options.point_size, image.cells}, *drawn, false);
}

int program_to_image(const session::Options& options, const std::string& in, const std::string& out) {
    picture::PictureProgram program;
    std::string error;
    if (!hosts::load_picture_program(in, program, error)) return failure(session::kRefused, error);
    // The scale is the side of a cell in pixels: 64 x 44 cells at scale 10 give a PNG of 640 x
    // 440.
    const std::vector<std::uint8_t> png = picture::cells_png(program.colours, options.cell_scale);
    if (!hosts::write_whole_file(out, png, error)) return failure(session::kNotWritten, error);
    return session::kDone;
}

}  // namespace

int main(int argc, char** argv) {
    session::Options options;
    int exit_code = 0;
    // False does not always mean an error: --help ends here too, with exit code 0.
    if (!session::read_command_line(kText, argc, argv, options, exit_code)) return exit_code;
    // Both operands are there to index, since kText sets the least and the most to 2.
    const std::string& in = options.operands[0];
    const std::string& out = options.operands[1];
    const auto refuse = [](std::string_view message) { return session::usage_error(Program::Convert, message); };
    if (session::has_ending(in, ".png") && session::has_ending(out, ".bas")) {
        // Asks whether the option was given, not what its value is, as a default would look the
        // same.
        if (options.given(OptionId::CellScale)) return refuse("--scale goes with a PNG to write, not a picture program");
        return image_to_program(options, in, out);
    }
    if (session::has_ending(in, ".bas") && session::has_ending(out, ".png")) {
        if (options.given(OptionId::Size)) return refuse("--size goes with a picture program to write, not a PNG");
        if (options.fit) return refuse("--fit goes with a PNG to read, not a picture program");
        if (options.dither) return refuse("--dither goes with a PNG to read, not a picture program");
        return program_to_image(options, in, out);
    }
    // Reached when the endings are no matching pair, as with a.png and b.png. The names are made
    // printable before they go to the terminal.
    return refuse("IN and OUT must end in .png and .bas, or .bas and .png, to say which way to convert: '" +
                  hosts::printable(in) + "' and '" + hosts::printable(out) + "'");
}
