// Start-up and the event loop: the program's whole control flow.
#include "editor/state.h"
#include "runtime/console.h"
#include "runtime/program.h"
#include "runtime/screen.h"

namespace ulpa::editor {

State state;

namespace {

constexpr char kNoMouse[] = "Hiirt\x84 ei l\x94ytynyt!";
constexpr char kEsc[] = "\x1b";

// The button rule: three tests on the one sample, at most one holds.
void apply_buttons() {
    if (state.y <= kCanvasTop && state.buttons == 1) {
        pick_colour();
    } else if (state.y > kCanvasTop && state.buttons == 1) {
        paint_cell();
    } else if (state.buttons == 2) {
        pick_colour();
    }
}

}  // namespace

void ulpa_main() {
    state = State{};

    runtime::clear_screen();
    runtime::set_screen_mode();
    save_under_pointer();  // the mouse position is still (0, 0)
    state.old_x = 320;
    state.old_y = 240;
    mouse_reset();
    if (state.mouse_present != -1) {
        runtime::print_line(kNoMouse);
        runtime::normal_end();
    }
    mouse_limits(0, kScreenRight, 0, kScreenBottom);
    draw_palette();
    state.colour = 15;
    draw_colour_strip();

    for (;;) {
        track_pointer();
        mouse_status();
        apply_buttons();
        const runtime::KeyText key = runtime::poll_key();
        if (key == "T" || key == "t" || key == "S" || key == "s") {
            export_picture();
        } else if (key == kEsc) {
            runtime::normal_end();
        }
    }
}

}  // namespace ulpa::editor
