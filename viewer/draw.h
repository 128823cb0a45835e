// What a picture program draws, drawn on the run-time's own graphics screen.
//
// The program's loops in its own arithmetic: for each row y = 0..43 and each
// column x = 0..63, in single precision, a filled box from
// (x * p, y * p) to ((x + 1) * p - 1, (y + 1) * p - 1) in the cell's colour,
// converted, clipped and drawn by fill_rectangle as the editor draws. A
// corner whose nearest integer leaves -32768..32767 stops the program as it
// would stop ("Overflow"): that box and every later one are not drawn, and what
// was drawn before stays on the screen.
#pragma once

#include <functional>

#include "machine/machine.h"
#include "picture/reader.h"

namespace ulpa::viewer {

struct DrawOutcome {
    bool complete = true;
    // Where an Overflow stopped the drawing: the cell whose box it was.
    int column = 0;
    int row = 0;
    bool operator==(const DrawOutcome&) const = default;
};

// The boxes of `program` on the running program's screen (inside run_program,
// after set_screen_mode).
DrawOutcome draw_picture(const picture::PictureProgram& program);

// Runs the picture program on `pc`: mode 12h (black, default palette), the
// boxes, then `after_drawing` with the outcome, then, when `wait_for_key`, one
// key (a host that is closed ends the wait as well). The machine keeps the
// screen afterwards. False when the graphics mode could not be set (the host
// has no display): then nothing was drawn.
struct ViewResult {
    bool shown = false;
    DrawOutcome outcome;
};
ViewResult run_viewer(machine::Machine& pc, const picture::PictureProgram& program, bool wait_for_key,
                      std::function<void(const DrawOutcome&)> after_drawing = {});

}  // namespace ulpa::viewer
