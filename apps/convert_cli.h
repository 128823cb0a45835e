// ulpa-convert's command line: IN and OUT, whose endings say which way, its
// options and its help.
#pragma once

#include <string>

namespace ulpa::apps {

enum class Conversion {
    ImageToProgram,  // IN.png to OUT.bas
    ProgramToImage,  // IN.bas to OUT.png
};

struct ConvertCommandLine {
    std::string in, out;
    Conversion direction = Conversion::ImageToProgram;
    // --size: the point size written into a picture program. 10 unless given:
    // the program then draws each cell as large as the editor shows it, the
    // picture filling the screen's width as it did while it was painted, and
    // it is the largest size the editor's prompt offers.
    float point_size = 10;
    int scale = 1;        // --scale: pixels a cell side in a PNG
    bool fit = false;     // --fit: an image of another size, scaled
    bool dither = false;  // --dither
};

// Reads the command line into `line`. False when the program ends at once
// with `exit_code`: after --help or --version (0), or after a bad command
// line has been reported on standard error (2).
bool read_convert_command_line(int argc, char** argv, ConvertCommandLine& line, int& exit_code);

}  // namespace ulpa::apps
