// ulpa-convert: a PNG from any editor to a picture program, and a picture
// program to a PNG of its cells.
#include <iostream>
#include <string>

#include "apps/convert_cli.h"
#include "hosts/image.h"
#include "hosts/picture_file.h"
#include "hosts/png_file.h"
#include "picture/png_writer.h"
#include "picture/writer.h"

namespace {

using namespace ulpa;

// The same exit code as for a bad command line, so a conversion that failed gives 2 whatever the
// cause.
int refusal(const std::string& message) {
    std::cerr << "ulpa-convert: " << message << "\n";
    return 2;
}

// The image is read and the whole program text made in memory before OUT is touched, so a refused
// image leaves an old OUT alone.
int image_to_program(const apps::ConvertCommandLine& line) {
    hosts::PngCells image;
    std::string error;
    if (!hosts::read_png_cells(line.in, {line.fit, line.dither}, image, error)) {
        // An empty `error` after a failure stands for a size that is not taken; the message then
        // relies on the width and height left in `image`.
        if (!error.empty()) return refusal(error);
        return refusal(line.in + ": the image is " + std::to_string(image.width) + " x " +
                       std::to_string(image.height) +
                       " pixels; taken are 64 x 44, a whole multiple of it (128 x 88, 640 x 440, ...) and 640 x 480 "
                       "(a screenshot of the editor), or any size with --fit");
    }
    const std::string program = picture::picture_program(image.cells, line.point_size);
    if (!hosts::write_whole_file(line.out, {reinterpret_cast<const std::uint8_t*>(program.data()), program.size()},
                                 error))
        return refusal(error);
    return 0;
}

int program_to_image(const apps::ConvertCommandLine& line) {
    picture::PictureProgram program;
    std::string error;
    if (!hosts::load_picture_program(line.in, program, error)) return refusal(error);
    // Only the colours and --scale shape the PNG: the point size saved in IN has no effect on it.
    const std::vector<std::uint8_t> png = picture::cells_png(program.colours, line.scale);
    if (!hosts::write_whole_file(line.out, png, error)) return refusal(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    apps::ConvertCommandLine line;
    int exit_code = 0;
    // False covers --help and --version too, so the code returned here can be 0.
    if (!apps::read_convert_command_line(argc, argv, line, exit_code)) return exit_code;
    return line.direction == apps::Conversion::ImageToProgram ? image_to_program(line) : program_to_image(line);
}
