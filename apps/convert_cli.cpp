/*
 * Turns ulpa-convert's words into a ConvertCommandLine, or into an exit code once the reply has
 * been written. One loop reads the words from left to right, filling `line` as options are met and
 * holding the two operands aside. The direction is chosen after the loop, from the operands'
 * endings, because options may stand before, between or after them; options that belong to the
 * other direction are refused there. Each early end hands back false, so the first help request or
 * error decides the outcome and `line` may be left half filled.
 */
#include "apps/convert_cli.h"

#include <optional>
#include <string_view>

#include "apps/cli.h"
#include "hosts/script_text.h"
#include "picture/png_writer.h"
#include "runtime/number_parse.h"
#include "ulpa_version.h"

namespace ulpa::apps {

namespace {

// The range 1 to 64 and the defaults 10 and 1 are plain text here, while the code takes them from
// picture::kLargestScale and ConvertCommandLine: a change there has to be repeated here.
constexpr char kUsage[] =
    "Usage: ulpa-convert [OPTIONS] IN.png OUT.bas\n"
    "       ulpa-convert [OPTIONS] IN.bas OUT.png\n"
    "Converts between a picture program saved by ulpa and a PNG of its cells;\n"
    "the endings of IN and OUT say which way.\n"
    "\n"
    "A PNG of 64 x 44 pixels, or a whole multiple of that, is taken one cell to\n"
    "each block of pixels, and a 640 x 480 screenshot of the editor by the\n"
    "canvas below its palette bar: each cell the colour most of its pixels\n"
    "have. Colours go by their value, to the nearest of the sixteen; fully\n"
    "transparent pixels are colour 0.\n"
    "\n"
    "Options:\n"
    "  --size N    the point size written into OUT.bas, as the editor's prompt\n"
    "              takes it (10 when left out: cells as large as the editor\n"
    "              shows them)\n"
    "  --fit       take IN.png of any other size, scaled to fit 64 x 44 cells\n"
    "  --dither    spread what each cell's colour misses to its neighbours\n"
    "  --scale N   each cell as N x N pixels in OUT.png (1 to 64; 1 when left out)\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "  --          end of the options: IN or OUT may begin with -\n"
    "\n"
    "OUT is replaced whole: when the conversion fails, an old OUT stays as it was.\n"
    "\n"
    "Exit status: 0 when OUT was written; 2 when it was not: a bad command line,\n"
    "an IN that cannot be read or is refused, or an OUT that cannot be written.\n";

bool refuse(int& exit_code, const std::string& message) { return refused("ulpa-convert", exit_code, message); }

// Lowers ASCII letters of `name` only, so `ending` must be passed in lower case: "A.PNG" has the
// tail ".PNG", which folds to ".png" and matches. A name that is nothing but the ending is turned
// down, since both sizes are then equal.
bool ends_with(std::string_view name, std::string_view ending) {
    if (name.size() <= ending.size()) return false;
    const std::string_view tail = name.substr(name.size() - ending.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i]) return false;
    }
    return true;
}

}  // namespace

bool read_convert_command_line(int argc, char** argv, ConvertCommandLine& line, int& exit_code) {
    std::optional<std::string> in, out;
    bool have_size = false, have_scale = false;
    bool options_done = false;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!options_done && arg.rfind("--", 0) == 0 && arg.size() > 2) {
            LongOption option(arg);
            const std::string& name = option.name;
            const std::string& value = option.value;
            // `value` refers into `option`, so it shows the next word once this has stored it
            // there. `i` moves along with it, which keeps the loop from reading that word again as
            // an operand.
            auto take_value = [&] { return option.take_value(argc, argv, i); };
            // Without this test "--fit=no" would turn fitting on, as the branches below look at
            // the name alone.
            if (option.has_value && (name == "--help" || name == "--version" || name == "--fit" || name == "--dither"))
                return refuse(exit_code, name + " takes no value");
            if (name == "--help") {
                return answered("ulpa-convert", exit_code, kUsage);
            } else if (name == "--version") {
                return answered("ulpa-convert", exit_code, ULPA_VERSION_TEXT("ulpa-convert"));
            } else if (name == "--fit") {
                line.fit = true;
            } else if (name == "--dither") {
                line.dither = true;
            } else if (name == "--size") {
                if (have_size) return refuse(exit_code, "--size given twice");
                if (!take_value()) return refuse(exit_code, "--size needs a number");
                const runtime::ParsedNumber n = runtime::parse_number(value);
                // Emptiness is tested apart from the parser's status, so "--size=" is an error
                // whatever the parser makes of an empty text.
                if (n.status != runtime::NumberStatus::Accepted || value.empty())
                    return refuse(exit_code, "--size needs a number, such as 5 or 2.5, not '" + hosts::printable(value) + "'");
                line.point_size = n.value;
                have_size = true;
            } else if (name == "--scale") {
                if (have_scale) return refuse(exit_code, "--scale given twice");
                unsigned long long v = 0;
                // Zero passes parse_whole_number, which has an upper limit only, so the lower
                // bound needs its own test.
                if (!take_value() || !parse_whole_number(value, picture::kLargestScale, v) || v < 1)
                    return refuse(exit_code,
                                  "--scale needs a whole number from 1 to " + std::to_string(picture::kLargestScale));
                line.scale = static_cast<int>(v);
                have_scale = true;
            } else {
                return refuse(exit_code, "unknown option '" + hosts::printable(name) + "'");
            }
        } else if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" has size 1 and is not caught here: it counts as an operand, and the test
            // of the endings then refuses it.
            return refuse(exit_code, "unknown option '" + hosts::printable(arg) + "'");
        } else if (!in) {
            in = arg;
        } else if (!take_operand(out, arg)) {
            return refuse(exit_code, "only IN and OUT may be given");
        }
    }
    if (!in || !out) return refuse(exit_code, "IN and OUT are both needed");
    line.in = *in;
    line.out = *out;
    if (ends_with(line.in, ".png") && ends_with(line.out, ".bas")) {
        line.direction = Conversion::ImageToProgram;
        // The flag is tested and not the value, so "--scale 1" is refused too although it equals
        // the default.
        if (have_scale) return refuse(exit_code, "--scale goes with a PNG to write, not a picture program");
    } else if (ends_with(line.in, ".bas") && ends_with(line.out, ".png")) {
        line.direction = Conversion::ProgramToImage;
        if (have_size) return refuse(exit_code, "--size goes with a picture program to write, not a PNG");
        if (line.fit) return refuse(exit_code, "--fit goes with a PNG to read, not a picture program");
        if (line.dither) return refuse(exit_code, "--dither goes with a PNG to read, not a picture program");
    } else {
        return refuse(exit_code, "IN and OUT must end in .png and .bas, or .bas and .png, to say which way to "
                                 "convert: '" + line.in + "' and '" + line.out + "'");
    }
    return true;
}

}  // namespace ulpa::apps
