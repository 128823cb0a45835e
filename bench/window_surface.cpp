// What the window pays to show a change: scaling the changed parts of the
// screen into a surface like the window's own (32 bits a pixel), at 2x in
// the window as it starts (1280 x 960), at the filling scale of a maximised
// window on 1366 x 768 (1366 x 741, uneven pixels from a table), and at 2x
// with the grid in a full screen of 1920 x 1080. Each figure is printed
// beside its goal; the filling scale and the grid beside 2x, their floor, in
// the same run, with the ratio.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <string>

#include "machine/machine.h"
#include "hosts/sdl/layout.h"
#include "hosts/sdl/surface_screen.h"

namespace {

using ulpa::machine::Rect;
using ulpa::machine::Vga;
using ulpa::hosts::sdl::Layout;
using ulpa::hosts::sdl::SurfaceScreen;

struct Rig {
    SDL_Surface* surface;
    Layout at;
    Vga vga;
    SurfaceScreen screen;
    Rig(int w, int h, bool grid)
        : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888)),
          at(ulpa::hosts::sdl::lay_out(w, h, grid)) {
        for (std::uint8_t i = 0; i < 16; ++i) {
            vga.attribute[i] = i;
            vga.dac[i] = ulpa::machine::kDefaultPalette[i];
        }
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) vga.plot(x, y, static_cast<std::uint8_t>((x / 10 + y / 10) % 16));
        vga.changes.clear();
    }
    ~Rig() { SDL_FreeSurface(surface); }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // One move of a drag: the 10 x 16 block under the arrow put back at its
    // old place, the cell under it painted, the arrow drawn a few pixels on.
    void pointer_move(int& x) {
        vga.changes.add(Rect{x, 200, 10, 16});
        vga.changes.add(Rect{x / 10 * 10, 200, 10, 10});
        vga.changes.add(Rect{x + 4, 201, 10, 16});
        screen.draw_parts(surface, at, vga, vga.changes.rects());
        benchmark::DoNotOptimize(screen.rects().data());
        vga.changes.clear();
        x = x < 600 ? x + 4 : 100;
    }
    void full_frame() {
        screen.draw_all(surface, at, vga);
        benchmark::DoNotOptimize(surface->pixels);
    }
};

struct Size {
    int w, h;
    bool grid;
};
constexpr Size kStart{1280, 960, false}, kMaximised{1366, 741, false}, kFullGrid{1920, 1080, true};

double seconds_of(Rig& rig, bool move, int& x, int n) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) move ? rig.pointer_move(x) : rig.full_frame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// `size` timed, and 2x in the window as it starts taking turns with it:
// their ratio in the counter vs_2x.
void run(benchmark::State& state, Size size, bool move, const char* goal) {
    Rig rig(size.w, size.h, size.grid), floor(kStart.w, kStart.h, kStart.grid);
    int x = 100, floor_x = 100;
    const int n = move ? 200 : 4;
    double own = 0, base = 0;
    for (auto _ : state) {
        own += seconds_of(rig, move, x, n);
        state.PauseTiming();
        base += seconds_of(floor, move, floor_x, n);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["us_each"] = benchmark::Counter(own * 1e6 / static_cast<double>(state.iterations() * n));
    if (size.w != kStart.w || size.grid) state.counters["vs_2x"] = base > 0 ? own / base : 0;
    state.SetLabel(goal);
}

void BM_PointerMoveAt2x(benchmark::State& s) { run(s, kStart, true, "goal <= 50 us"); }
void BM_PointerMoveMaximised1366x741(benchmark::State& s) { run(s, kMaximised, true, "goal <= 50 us"); }
void BM_PointerMoveGridFullScreen1920x1080(benchmark::State& s) { run(s, kFullGrid, true, "goal <= 50 us"); }
void BM_FullFrameAt2x(benchmark::State& s) { run(s, kStart, false, "goal <= 1.5 ms (1500 us)"); }
void BM_FullFrameMaximised1366x741(benchmark::State& s) { run(s, kMaximised, false, "goal <= 1.5 ms (1500 us)"); }
void BM_FullFrameGridFullScreen1920x1080(benchmark::State& s) { run(s, kFullGrid, false, "goal <= 1.5 ms (1500 us)"); }
BENCHMARK(BM_PointerMoveAt2x)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointerMoveMaximised1366x741)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointerMoveGridFullScreen1920x1080)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullFrameAt2x)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullFrameMaximised1366x741)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullFrameGridFullScreen1920x1080)->Unit(benchmark::kMicrosecond);

}  // namespace
