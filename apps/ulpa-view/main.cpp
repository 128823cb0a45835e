// ulpa-view: shows what a saved picture program (ulpa.bas) draws.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "apps/cli.h"
#include "platform/image.h"
#include "platform/machine.h"
#include "platform/null_host.h"
#include "runtime/number_text.h"
#include "ulpa_version.h"
#include "viewer/draw.h"
#include "viewer/picture_program.h"

#ifdef ULPA_VIEW_WINDOW
#include <SDL.h>

#include "platform/sdl/sdl_host.h"
#endif

namespace {

using namespace ulpa;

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
    "  --check         only check FILE\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "  --              end of the options: FILE may begin with -\n"
    "\n"
    "In the window, any key or the close button ends the program.\n"
    "\n"
    "Exit status: 0 when the picture was shown or written, or FILE passed\n"
    "--check; 1 when FILE is missing, unreadable or refused, the picture program\n"
    "stops with Overflow, or the PNG or the window fails; 2 for a bad command line.\n";

int usage_error(const std::string& message) { return ulpa::apps::usage_error("ulpa-view", message); }

int failure(const std::string& message) {
    std::cerr << "ulpa-view: " << message << "\n";
    return 1;
}

bool parse_scale(std::string_view s, int& out) {
    unsigned long long v = 0;
    if (!ulpa::apps::parse_whole_number(s, kMaxScale, v) || v < 1) return false;
    out = static_cast<int>(v);
    return true;
}

std::string overflow_message(const std::string& path, const viewer::PictureProgram& program,
                             const viewer::DrawOutcome& outcome) {
    std::string size(runtime::number_text(program.point_size).view());
    if (size.front() == ' ') size.erase(0, 1);
    return path + ": the picture program stops with \"Overflow\" at the box of x = " + std::to_string(outcome.column) +
           ", y = " + std::to_string(outcome.row) + " (line " + std::to_string(viewer::kFirstDataLine + outcome.row) +
           ", code " + std::to_string(outcome.column + 1) + "): with the point size " + size +
           " a corner lies beyond -32768..32767; only the boxes before it are drawn";
}

// The picture program drawn on a machine of its own, without a display.
struct Drawn {
    platform::NullHost host;
    platform::Machine pc{host};
    viewer::DrawOutcome outcome;
};

#ifdef ULPA_VIEW_WINDOW
// The editor's window, with its console silenced: the only text the picture
// program could write there is a failure report, and ulpa-view says what went
// wrong in its own words.
class WindowHost : public platform::sdl::SdlHost {
public:
    WindowHost() : SdlHost("ulpa-view") {}
    void console_out(std::uint8_t) override {}
};

int show_in_window(const std::string& path, const viewer::PictureProgram& program) {
    auto host = std::make_unique<WindowHost>();
    auto pc = std::make_unique<platform::Machine>(*host);
    host->attach(*pc);
    int code = 0;
    const viewer::ViewResult result = viewer::run_viewer(*pc, program, true, [&](const viewer::DrawOutcome& outcome) {
        // The editor hides the system's pointer behind its own arrow; a
        // picture has no arrow of its own.
        SDL_ShowCursor(SDL_ENABLE);
        if (!outcome.complete) code = failure(overflow_message(path, program, outcome));
    });
    return result.shown ? code : 1;  // without a window the host has said why
}
#endif

}  // namespace

int main(int argc, char** argv) {
    std::string file = "ulpa.bas";
    bool have_file = false;
    bool check = false;
    std::string png;
    bool have_png = false;
    int scale = 1;
    bool have_scale = false;
    bool options_done = false;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!options_done && arg.rfind("--", 0) == 0 && arg.size() > 2) {
            ulpa::apps::LongOption option(arg);
            const std::string& name = option.name;
            const std::string& value = option.value;
            const bool has_value = option.has_value;
            auto take_value = [&] { return option.take_value(argc, argv, i); };
            if (has_value && (name == "--help" || name == "--version" || name == "--check"))
                return usage_error(name + " takes no value");
            if (name == "--help") {
                std::cout << kUsage;
                return 0;
            } else if (name == "--version") {
                std::cout << ULPA_VERSION_TEXT("ulpa-view");
                return 0;
            } else if (name == "--check") {
                check = true;
            } else if (name == "--png") {
                if (have_png) return usage_error("--png given twice");
                if (!take_value() || value.empty()) return usage_error("--png needs a file name");
                png = value;
                have_png = true;
            } else if (name == "--scale") {
                if (have_scale) return usage_error("--scale given twice");
                if (!take_value() || !parse_scale(value, scale))
                    return usage_error("--scale needs a whole number from 1 to " + std::to_string(kMaxScale));
                have_scale = true;
            } else {
                return usage_error("unknown option '" + name + "'");
            }
        } else if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option '" + arg + "'");
        } else if (have_file) {
            return usage_error("only one FILE may be given");
        } else {
            file = arg;
            have_file = true;
        }
    }
    if (check && have_png) return usage_error("--check and --png exclude each other");
    if (have_scale && !have_png) return usage_error("--scale goes with --png");

    viewer::PictureProgram program;
    std::string error;
    if (!viewer::load_picture_program(file, program, error)) return failure(error);

    if (check || have_png) {
        auto drawn = std::make_unique<Drawn>();
        const viewer::ViewResult result = viewer::run_viewer(drawn->pc, program, false);
        int code = 0;
        if (!result.outcome.complete) code = failure(overflow_message(file, program, result.outcome));
        if (have_png && !platform::write_png(png, drawn->pc.vga, scale, error)) code = failure(error);
        return code;
    }

#ifdef ULPA_VIEW_WINDOW
    return show_in_window(file, program);
#else
    return failure("this build has no window; use --png OUT.png to write the picture as a PNG");
#endif
}
