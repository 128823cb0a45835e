// An undo or a redo of a 100-cell stroke against a pointer move of the editor
// without undo, each one whole pass of the editor's loop, up to the frame it
// shows: the page's host turns the changed parts into its RGBA frame, as it
// does before every wait (the browser's own drawing is left out, as it is the
// same for both).
//
// Goal: x_move at most 1, the undo shown within the time of a pointer move.
// "move_ns" is the pointer move, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "editor/start.h"
#include "hosts/web/web_host.h"
#include "machine/keys.h"
#include "machine/machine.h"

namespace {

using namespace ulpa;
using hosts::web::Frame;

// The page, with nobody behind it: every wait for input is answered at once
// with the next event, until `passes` have been given or, with a benchmark
// state, the state stops.
class DrivenPage : public hosts::web::Page {
public:
    enum class Plan { PointerMoves, UndoRedo };

    DrivenPage(Plan plan, long passes, benchmark::State* state) : plan_(plan), passes_(passes), state_(state) {}
    hosts::web::WebHost* host = nullptr;
    // The first and the last wait of the timed passes: start-up and the
    // stroke before them are not timed.
    std::chrono::steady_clock::time_point began, ended;

    void present(const Frame& frame, std::span<const machine::Rect> parts) override {
        benchmark::DoNotOptimize(frame.data());
        benchmark::DoNotOptimize(parts.data());
    }
    void wait_for_input() override {
        if (plan_ == Plan::UndoRedo && setup_ < kStrokeCells + 2) return paint_the_stroke();
        if (given_ == 0) began = std::chrono::steady_clock::now();
        if (state_ ? !state_->KeepRunning() : given_ == passes_) {
            ended = std::chrono::steady_clock::now();
            return host->quit();
        }
        ++given_;
        if (plan_ == Plan::PointerMoves)
            host->mouse({given_ % 2 ? 301 : 300, 300, 0});
        else
            host->key(*machine::key_by_name(given_ % 2 ? "Ctrl+Z" : "Ctrl+Y"));
    }
    void blank() override {}
    void offer_download(std::string_view, std::span<const std::uint8_t>) override {}
    void beep() override {}

private:
    static constexpr int kStrokeCells = 100;

    // One stroke over the 64 cells of the canvas's first row and 36 of the
    // second, and the button let go: a stroke as wide as strokes come.
    void paint_the_stroke() {
        const int i = setup_++;
        const int cell = i < kStrokeCells ? i : kStrokeCells - 1;
        const int x = cell % 64 * 10 + 5, y = 45 + cell / 64 * 10;
        host->mouse({x, y, static_cast<std::uint16_t>(i < kStrokeCells + 1 ? 1 : 0)});
    }

    Plan plan_;
    long passes_;
    benchmark::State* state_;
    long given_ = 0;
    int setup_ = 0;
};

// Runs the editor on a page driven by `plan`; nanoseconds per pass when not
// under a benchmark state.
double run(DrivenPage::Plan plan, long passes, benchmark::State* state) {
    DrivenPage page(plan, passes, state);
    hosts::web::WebHost host(page);
    page.host = &host;
    auto pc = std::make_unique<machine::Machine>(host);
    editor::Start start;
    start.undo = plan == DrivenPage::Plan::UndoRedo;
    editor::run(*pc, start);
    const std::chrono::duration<double, std::nano> took = page.ended - page.began;
    return took.count() / static_cast<double>(passes);
}

void BM_UndoRedo100CellsShown(benchmark::State& s) {
    run(DrivenPage::Plan::UndoRedo, 0, &s);
    constexpr long kPasses = 20000;
    const double move_ns = run(DrivenPage::Plan::PointerMoves, kPasses, nullptr);
    const double undo_ns = run(DrivenPage::Plan::UndoRedo, kPasses, nullptr);
    s.counters["move_ns"] = move_ns;
    s.counters["undo_ns"] = undo_ns;
    s.counters["x_move"] = undo_ns / move_ns;
    s.SetLabel("goal: x_move <= 1 (an undo shown within a pointer move's time)");
}
BENCHMARK(BM_UndoRedo100CellsShown);

}  // namespace
