// ulpa-view: shows what a saved picture program (ulpa.bas) draws.
#include <iostream>
#include <memory>
#include <string>

#include "hosts/image.h"
#include "hosts/picture_file.h"
#include "hosts/script_text.h"
#include "machine/machine.h"
#include "machine/null_host.h"
#include "picture/reader.h"
#include "runtime/number_text.h"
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
    .epilogue = "In the window, any key or the close button ends the program.\n",
};

int failure(session::ExitStatus status, const std::string& message) {
    return session::failed(Program::View, status, message);
}

std::string size_text(float size);

std::string overflow_message(const std::string& path, const picture::PictureProgram& program,
                             const viewer::DrawOutcome& outcome) {
    const std::string size = size_text(program.point_size);
    return hosts::about(path, "the picture program stops with \"Overflow\" at the box of x = ") + std::to_string(outcome.column) +
           ", y = " + std::to_string(outcome.row) + " (line " + std::to_string(picture::kFirstDataLine + outcome.row) +
           ", code " + std::to_string(outcome.column + 1) + "): with the point size " + size +
           " a corner lies beyond -32768..32767; only the boxes before it are drawn";
}

std::string size_text(float size) {
    std::string text(runtime::number_text(size).view());
    if (text.front() == ' ') text.erase(0, 1);
    return text;
}

// A well-formed program that shows little or nothing of its picture: said on
// standard error, and the program is still accepted (the editor saves such
// point sizes itself, from an empty or a large answer).
void warn_of_fit(const std::string& path, const picture::PictureProgram& program) {
    const std::string size = size_text(program.point_size);
    switch (viewer::fit_of(program.point_size)) {
        case viewer::Fit::Whole:
            return;
        case viewer::Fit::OnePixel:
            std::cerr << "ulpa-view: "
                      << hosts::about(path, "warning: with the point size " + size +
                                                " every box lies off the screen but for the top-left pixel: the "
                                                "program draws nothing to see")
                      << "\n";
            return;
        case viewer::Fit::BeyondEdges:
            std::cerr << "ulpa-view: "
                      << hosts::about(path, "warning: with the point size " + size + " the picture is " +
                                                size_text(64 * program.point_size) + " x " +
                                                size_text(44 * program.point_size) +
                                                " pixels: what lies beyond the 640 x 480 screen is not drawn")
                      << "\n";
            return;
    }
}

// The picture program drawn on a machine of its own, without a display.
struct Drawn {
    machine::NullHost host;
    machine::Machine pc{host};
};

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
        if (!outcome.complete) code = failure(session::kRefused, overflow_message(path, program, outcome));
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
        auto drawn = std::make_unique<Drawn>();
        const viewer::ViewResult result = viewer::run_viewer(drawn->pc, program, false);
        int code = session::kDone;
        // An Overflow says already that the picture is not all there.
        if (!result.outcome.complete)
            code = failure(session::kRefused, overflow_message(file, program, result.outcome));
        else
            warn_of_fit(file, program);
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
