// What the editor's own operations cost on the simulated PC: moving the
// arrow, painting a cell, picking a colour, and an event-loop pass in which
// nothing happens.
#include <benchmark/benchmark.h>

#include "editor/state.h"
#include "machine/machine.h"
#include "machine/null_host.h"
#include "runtime/program.h"
#include "runtime/screen.h"

namespace {

using namespace ulpa;

// The benchmark that is running; the programs below run its loop.
benchmark::State* current = nullptr;

// The null host, every input there at once. While the whole editor runs,
// each mouse sample is one iteration of the benchmark.
class QuietHost : public machine::NullHost {
public:
    bool drives_loop = false;
    void input(machine::Machine& pc, machine::Need need) override {
        if (drives_loop && need == machine::Need::MouseSample && !current->KeepRunning()) throw machine::HostQuit{};
        machine::NullHost::input(pc, need);
    }
};

// Runs `body` as a program on a fresh machine, in the state the editor is in
// after start-up with the arrow shown at (300, 300).
void run_editor_op(benchmark::State& s, void (*body)()) {
    current = &s;
    QuietHost host;
    machine::Machine pc(host);
    static void (*op)();
    op = body;
    runtime::run_program(pc, "ULPA", [] {
        runtime::set_screen_mode();
        editor::state = editor::State{};
        editor::draw_palette();
        editor::state.colour = 15;
        editor::draw_colour_strip();
        editor::state.x = 300;
        editor::state.y = 300;
        editor::show_pointer();
        op();
    });
}

void BM_PointerMove(benchmark::State& s) {
    run_editor_op(s, [] {
        for (auto _ : *current) {
            // One pixel to the right and back, as a slow hand moves it.
            editor::state.x = static_cast<std::int16_t>(editor::state.x == 300 ? 301 : 300);
            editor::track_pointer();
        }
    });
}
BENCHMARK(BM_PointerMove);

void BM_PaintCell(benchmark::State& s) {
    run_editor_op(s, [] {
        for (auto _ : *current) editor::paint_cell();
    });
}
BENCHMARK(BM_PaintCell);

void BM_PickColour(benchmark::State& s) {
    run_editor_op(s, [] {
        editor::state.y = 20;  // over the palette bar
        editor::show_pointer();
        for (auto _ : *current) editor::pick_colour();
    });
}
BENCHMARK(BM_PickColour);

// The whole editor, start-up included but not timed: every pass after the
// first finds the mouse where it was, no button and no key.
void BM_IdlePass(benchmark::State& s) {
    current = &s;
    QuietHost host;
    host.drives_loop = true;
    machine::Machine pc(host);
    editor::run(pc, {});
}
BENCHMARK(BM_IdlePass);

}  // namespace
