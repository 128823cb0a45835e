// Start-up and the event loop: the program's whole control flow.
#include <memory>

#include "editor/record.h"
#include "editor/start.h"
#include "editor/state.h"
#include "editor/undo.h"
#include "runtime/console.h"
#include "runtime/end.h"
#include "runtime/program.h"
#include "runtime/screen.h"

namespace ulpa::editor {

State state;

namespace {

constexpr char kNoMouse[] = "Hiirt\x84 ei l\x94ytynyt!";
constexpr char kEsc[] = "\x1b";

void paint_start_picture(const Canvas& picture) {
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const int x = c * kCellSize;
            const int y = kCanvasTop + r * kCellSize;
            runtime::fill_rectangle(x, y, x + kCellSize - 1, y + kCellSize - 1,
                                    picture[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
        }
    }
}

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

// The event loop. With undo it also keeps each stroke and takes Ctrl+Z and
// Ctrl+Y; without, it is the loop as it always was, to the instruction.
template <bool kUndo>
[[noreturn]] void event_loop(const Start& start, UndoHistory* history) {
    for (;;) {
        track_pointer();
        mouse_status();
        apply_buttons();
        if constexpr (kUndo) history->after_buttons();
        const runtime::KeyText key = runtime::poll_key();
        if (key == "T" || key == "t" || key == "S" || key == "s") {
            export_picture(start.save_file);
        } else if (key == kEsc) {
            runtime::normal_end();
        } else if constexpr (kUndo) {
            history->key(key);
        }
    }
}

}  // namespace

int run(machine::Machine& pc, const Start& start) {
    const auto program = [](const void* s) { ulpa_main(*static_cast<const Start*>(s)); };
    return runtime::run_program(pc, start.module, program, &start);
}

void ulpa_main(const Start& start) {
    state = State{};
    record.start(start.picture ? &*start.picture : nullptr, start.file_holds ? &*start.file_holds : nullptr);
    // All the memory undo will ever use, taken before anything is drawn.
    const std::unique_ptr<UndoHistory> history = start.undo ? std::make_unique<UndoHistory>() : nullptr;

    runtime::clear_screen();
    runtime::set_screen_mode();
    if (start.picture) paint_start_picture(*start.picture);
    save_under_pointer();  // the mouse position is still (0, 0)
    state.old_x = 320;
    state.old_y = 240;
    if (start.picture) {
        // The first pass puts the save back at the old pointer position. On a
        // black canvas any black block will do; an opened picture would lose
        // the cells there, so the save is taken where it goes back.
        runtime::save_block(state.old_x, state.old_y, state.old_x + kPointerWidth - 1,
                            state.old_y + kPointerHeight - 1, state.background);
    }
    mouse_reset();
    if (state.mouse_present != -1) {
        runtime::print_line(kNoMouse);
        runtime::normal_end();
    }
    mouse_limits(0, kScreenRight, 0, kScreenBottom);
    draw_palette();
    state.colour = 15;
    draw_colour_strip();

    if (history)
        event_loop<true>(start, history.get());
    else
        event_loop<false>(start, nullptr);
}

}  // namespace ulpa::editor
