// ulpa-view: shows what a saved picture program (ulpa.bas) draws.
#include <iostream>
#include <memory>
#include <string>

#include "apps/drawn_check.h"
#include "hosts/image.h"
#include "hosts/picture_file.h"
#include "hosts/script_text.h"
#include "machine/machine.h"
#include "picture/reader.h"
#include "session/command_line.h"
#include "session/exit_status.h"
#include "viewer/draw.h"

#ifdef ULPA_VIEW_WINDOW
#include <SDL.h>

#include "hosts/sdl/sdl_host.h"
#endif

namespace {

using namespace ulpa;
using session::Program;

const session::ProgramText kText{
    .program = Program::View,
    .usage = "Usage: ulpa-view [FILE]\n"
             "       ulpa-view --png OUT.png [--scale N] [FILE]\n"
             "       ulpa-view --check [FILE]\n"
             "Shows the 640 x 480 screen that a picture program saved by ulpa draws.\n"
             "FILE is ulpa.bas in the current directory when left out.\n",
    .operands = "FILE",
    .min_operands = 0,
    .max_operands = 1,
    .too_few = "",
    .too_many = "only one FILE may be given",
    .epilogue = "In the window, any key or the close button ends the program; Alt+Enter\n"
                "and F11 switch between full screen and a window.\n",
};

int failure(session::ExitStatus status, const std::string& message) {
    return session::failed(Program::View, status, message);
}

#ifdef ULPA_VIEW_WINDOW
// The editor's window, with its console silenced: the only text the picture
// program could write there is a failure report, and ulpa-view says what went
// wrong in its own words.
class WindowHost : public hosts::sdl::SdlHost {
public:
    WindowHost() : SdlHost("ulpa-view") {}
    void console_out(std::uint8_t) override {}
};

int show_in_window(const std::string& path, const picture::PictureProgram& program) {
    auto host = std::make_unique<WindowHost>();
    auto pc = std::make_unique<machine::Machine>(*host);
    int code = 0;
    const viewer::ViewResult result = viewer::run_viewer(*pc, program, true, [&](const viewer::DrawOutcome& outcome) {
        // The editor hides the system's pointer behind its own arrow; a
        // picture has no arrow of its own.
        SDL_ShowCursor(SDL_ENABLE);
        if (!outcome.complete) code = failure(session::kRefused, hosts::about(path, apps::overflow_text(program, outcome)));
    });
    return result.shown ? code : session::kNotWritten;  // without a window the host has said why
}
#endif

}  // namespace

int main(int argc, char** argv) {
    session::Options options;
    int exit_code = 0;
    if (!session::read_command_line(kText, argc, argv, options, exit_code)) return exit_code;
    if (options.check && options.png) return session::usage_error(Program::View, "--check and --png exclude each other");
    if (options.given(session::OptionId::PngScale) && !options.png)
        return session::usage_error(Program::View, "--scale goes with --png");
    const std::string file = options.operands.empty() ? "ulpa.bas" : options.operands.front();

    picture::PictureProgram program;
    std::string error;
    if (!hosts::load_picture_program(file, program, error)) return failure(session::kRefused, error);

    if (options.check || options.png) {
        auto drawn = std::make_unique<apps::Drawn>();
        int code = apps::check_drawing(Program::View, file, program, *drawn, true);
        if (options.png && !hosts::write_png(*options.png, machine::video(drawn->pc), options.png_scale, error))
            code = failure(session::kNotWritten, error);
        return code;
    }

#ifdef ULPA_VIEW_WINDOW
    return show_in_window(file, program);
#else
    return failure(session::kNotWritten, "this build has no window; use --png OUT.png to write the picture as a PNG");
#endif
}
