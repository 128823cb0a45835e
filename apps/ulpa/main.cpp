// ulpa: the picture editor in a window on the desktop.
//
// Without FILE the canvas starts black and the picture is saved as ulpa.bas in
// the current directory; with FILE the editor starts with the picture saved
// there and saves back to it. FILE is read, and refused, before any window
// opens.
#include <filesystem>
#include <iostream>
#include <string>

#include "apps/cli.h"
#include "apps/start_picture.h"
#include "editor/state.h"
#include "platform/machine.h"
#include "platform/sdl/sdl_host.h"
#include "runtime/program.h"
#include "ulpa_version.h"

namespace {

constexpr char kUsage[] =
    "Usage: ulpa [OPTIONS] [FILE]\n"
    "Paints a picture of 64 x 44 cells in 16 colours in a window; S or T saves\n"
    "it as a BASIC program that draws it again. Without FILE the picture starts\n"
    "black and is saved as ulpa.bas in the current directory; with FILE, a\n"
    "picture saved before, the editor starts with that picture and saves it\n"
    "back to FILE.\n"
    "\n"
    "Options:\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "  --          end of the options: FILE may begin with -\n"
    "\n"
    "Exit status: 0 when the editor ended normally; 255 after a failure report;\n"
    "2 for a bad command line or a FILE that is missing, unreadable or refused.\n";

int usage_error(const std::string& message) { return ulpa::apps::usage_error("ulpa", message); }

}  // namespace

int main(int argc, char** argv) {
    std::string file;
    bool have_file = false;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            const ulpa::apps::LongOption option(arg);
            if (option.has_value && (option.name == "--help" || option.name == "--version"))
                return usage_error(option.name + " takes no value");
            if (option.name == "--help") {
                std::cout << kUsage;
                return 0;
            }
            if (option.name == "--version") {
                std::cout << ULPA_VERSION_TEXT("ulpa");
                return 0;
            }
            return usage_error("unknown option '" + option.name + "'");
        } else if (have_file) {
            return usage_error("only one FILE may be given");
        } else {
            file = arg;
            have_file = true;
        }
    }
    if (have_file && !ulpa::apps::open_start_picture("ulpa", file)) return 2;

    ulpa::platform::sdl::SdlHost host;
    if (have_file) host.set_title(std::filesystem::path(file).filename().string() + " - ulpa");
    ulpa::platform::Machine pc(host);
    host.attach(pc);
    return ulpa::runtime::run_program(pc, "ULPA", ulpa::editor::ulpa_main);
}
