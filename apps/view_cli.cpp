/*
 * Reads the arguments in one pass and then checks the options against each other, so that their
 * order does not matter: --scale may stand before the --png it belongs to. FILE is gathered apart
 * from the result, because the result already holds a default name and could not show whether one
 * was given. Help, version and errors found on the way end the pass at once, before those last
 * checks.
 */
#include "apps/view_cli.h"

#include <string_view>

#include "apps/cli.h"
#include "hosts/script_text.h"
#include "ulpa_version.h"

namespace ulpa::apps {

namespace {

// The largest scale turns the 640 x 480 screen into 10240 x 7680 pixels. The error message takes
// its limit from here, but the help text spells out 16 and has to be changed along with it.
constexpr int kMaxScale = 16;

constexpr char kUsage[] =
    "Usage: ulpa-view [FILE]\n"
    "       ulpa-view --png OUT.png [--scale N] [FILE]\n"
    "       ulpa-view --check [FILE]\n"
    "Shows the 640 x 480 screen that a picture program saved by ulpa draws.\n"
    "FILE is ulpa.bas in the current directory when left out.\n"
    "\n"
    "Options:\n"
    "  --png OUT.png   write the screen to OUT.png instead of opening a window\n"
    "  --scale N       with --png: each screen pixel as N x N pixels (1 to 16)\n"
    "  --check         only check FILE; a point size that shows little or none\n"
    "                  of the picture (0 or below, above 10) is warned of\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "  --              end of the options: FILE may begin with -\n"
    "\n"
    "In the window, any key or the close button ends the program.\n"
    "\n"
    "Exit status: 0 when the picture was shown or written, or FILE passed\n"
    "--check; 1 when FILE is missing, unreadable or refused, the picture program\n"
    "stops with Overflow, or the PNG or the window fails; 2 for a bad command line.\n";

bool refuse(int& exit_code, const std::string& message) { return refused("ulpa-view", exit_code, message); }

// The upper limit goes to parse_whole_number, which leaves 0 to be turned down here. `out` is
// written on success alone, and the small limit makes the cast to int lossless.
bool parse_scale(std::string_view s, int& out) {
    unsigned long long v = 0;
    if (!parse_whole_number(s, kMaxScale, v) || v < 1) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

bool read_view_command_line(int argc, char** argv, ViewCommandLine& line, int& exit_code) {
    std::optional<std::string> file;
    // line.scale starts at 1, so its value cannot tell --scale 1 from no --scale at all.
    bool have_scale = false;
    bool options_done = false;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // The size test leaves a bare -- to the branch further down that ends the options.
        if (!options_done && arg.rfind("--", 0) == 0 && arg.size() > 2) {
            LongOption option(arg);
            const std::string& name = option.name;
            // A reference, not a copy: take_value runs later, and the tests after it must see the
            // value it found.
            const std::string& value = option.value;
            const bool has_value = option.has_value;
            auto take_value = [&] { return option.take_value(argc, argv, i); };
            if (has_value && (name == "--help" || name == "--version" || name == "--check"))
                return refuse(exit_code, name + " takes no value");
            if (name == "--help") {
                return answered("ulpa-view", exit_code, kUsage);
            } else if (name == "--version") {
                return answered("ulpa-view", exit_code, ULPA_VERSION_TEXT("ulpa-view"));
            } else if (name == "--check") {
                line.check = true;
            } else if (name == "--png") {
                if (line.png) return refuse(exit_code, "--png given twice");
                if (!take_value() || value.empty()) return refuse(exit_code, "--png needs a file name");
                line.png = value;
            } else if (name == "--scale") {
                if (have_scale) return refuse(exit_code, "--scale given twice");
                // The parse writes straight into line.scale; a refused value leaves the old one
                // there.
                if (!take_value() || !parse_scale(value, line.scale))
                    return refuse(exit_code, "--scale needs a whole number from 1 to " + std::to_string(kMaxScale));
                have_scale = true;
            } else {
                return refuse(exit_code, "unknown option '" + hosts::printable(name) + "'");
            }
        } else if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            // Words with one dash, such as -x, end here and are reported whole; a lone - goes on
            // as FILE.
            return refuse(exit_code, "unknown option '" + hosts::printable(arg) + "'");
        } else if (!take_operand(file, arg)) {
            return refuse(exit_code, "only one FILE may be given");
        }
    }
    // Without an operand the default ulpa.bas stays.
    if (file) line.file = *file;
    if (line.check && line.png) return refuse(exit_code, "--check and --png exclude each other");
    // Even --scale 1, which would change nothing, is refused without --png.
    if (have_scale && !line.png) return refuse(exit_code, "--scale goes with --png");
    return true;
}

}  // namespace ulpa::apps
