// What a picture program shows of its picture, found by drawing it where
// nobody sees it: `ulpa-view --check` for the program it is given, and
// `ulpa-convert` for the program it writes, in the same words.
#pragma once

#include <iostream>
#include <memory>
#include <string>

#include "machine/machine.h"
#include "machine/null_host.h"
#include "picture/point_size.h"
#include "picture/reader.h"
#include "session/exit_status.h"
#include "session/options.h"
#include "session/text.h"
#include "viewer/draw.h"

namespace ulpa::apps {

// The point size as the program's second line writes it, without the blank
// that stands for a plus sign.
inline std::string size_text(float size) { return std::string(picture::point_size_text(size).view()); }

// Why the program stops before its last box, after the file's name.
inline std::string overflow_text(const picture::PictureProgram& program, const viewer::DrawOutcome& outcome) {
    return "the picture program stops with \"Overflow\" at the box of x = " + std::to_string(outcome.column) +
           ", y = " + std::to_string(outcome.row) + " (line " + std::to_string(picture::kFirstDataLine + outcome.row) +
           ", code " + std::to_string(outcome.column + 1) + "): with the point size " + size_text(program.point_size) +
           " a corner lies beyond -32768..32767; only the boxes before it are drawn";
}

// What a point size that draws every box leaves unseen, after the file's
// name; empty when the whole picture is on the screen. The editor saves such
// sizes itself, from an empty or a large answer, so they are warned of and
// never refused.
inline std::string fit_warning(float point_size) {
    const picture::FitWords words(point_size);
    if (words.fit() == picture::Fit::Whole) return "";
    return "warning: with the point size " + size_text(point_size) + " " + std::string(words.text());
}

// A machine without a display, with the screen the program drew.
struct Drawn {
    machine::NullHost host;
    machine::Machine pc{host};
};

// Draws `picture` (the program in the file `path`) and says on standard
// error, after `program`'s name, what of it the screen does not show. An
// Overflow is the program's failure: refused when `overflow_refused` (the
// program is only checked), else a warning (it has been written as asked).
// kRefused, or kDone; the screen is left in `drawn`.
inline session::ExitStatus check_drawing(session::Program program, const std::string& path,
                                         const picture::PictureProgram& picture, Drawn& drawn, bool overflow_refused) {
    const viewer::ViewResult result = viewer::run_viewer(drawn.pc, picture, false);
    std::string said;
    if (!result.outcome.complete)
        said = (overflow_refused ? "" : "warning: ") + overflow_text(picture, result.outcome);
    else
        said = fit_warning(picture.point_size);
    if (!said.empty()) std::cerr << session::program_name(program) << ": " << session::about(path, said) << "\n";
    return !result.outcome.complete && overflow_refused ? session::kRefused : session::kDone;
}

}  // namespace ulpa::apps
