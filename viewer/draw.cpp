#include "viewer/draw.h"

#include <cfloat>

#include "runtime/pc.h"
#include "runtime/program.h"
#include "runtime/screen.h"

namespace ulpa::viewer {

// The boxes must come out of single-precision arithmetic, each operation
// rounded to single, as the picture program computes them.
static_assert(FLT_EVAL_METHOD == 0, "float expressions must be evaluated in single precision");

DrawOutcome draw_picture(const picture::PictureProgram& program) {
    using runtime::Real;
    const Real p = program.point_size;
    for (int r = 0; r < picture::kRows; ++r) {
        const Real y = static_cast<Real>(r);
        for (int c = 0; c < picture::kColumns; ++c) {
            const Real x = static_cast<Real>(c);
            try {
                runtime::fill_rectangle(x * p, y * p, (x + 1) * p - 1, (y + 1) * p - 1, program.colour(c, r));
            } catch (...) {
                // fill_rectangle with real corners has one failure, Overflow.
                // The picture program stops there; the viewer keeps what was
                // drawn instead of putting a failure report over it.
                return DrawOutcome{false, c, r};
            }
        }
    }
    return DrawOutcome{};
}

namespace {

// What one run of the picture program is given, and where its result goes.
struct Run {
    const picture::PictureProgram& program;
    bool wait_for_key;
    const std::function<void(const DrawOutcome&)>& after_drawing;
    ViewResult& result;
};

void view_program(const void* context) {
    const Run& run = *static_cast<const Run*>(context);
    runtime::set_screen_mode();
    run.result.shown = true;
    run.result.outcome = draw_picture(run.program);
    if (run.after_drawing) run.after_drawing(run.result.outcome);
    if (run.wait_for_key) runtime::pc().wait_key();
}

}  // namespace

ViewResult run_viewer(machine::Machine& pc, const picture::PictureProgram& program, bool wait_for_key,
                      std::function<void(const DrawOutcome&)> after_drawing) {
    ViewResult result;
    const Run run{program, wait_for_key, after_drawing, result};
    // Nothing the program does asks for a user's answer at the end.
    machine::redirect_console(pc);
    runtime::run_program(pc, "VIEW", view_program, &run);
    return result;
}

}  // namespace ulpa::viewer
