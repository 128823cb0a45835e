// What the window pays to show a change: scaling the changed parts of the
// screen at 2x into a surface like the window's own (32 bits a pixel,
// 1280 x 960). Each figure is printed beside its goal.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include "machine/machine.h"
#include "hosts/sdl/surface_screen.h"

namespace {

using ulpa::machine::Rect;
using ulpa::machine::Vga;
using ulpa::hosts::sdl::SurfaceScreen;

struct Rig {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 960, 32, SDL_PIXELFORMAT_RGB888);
    Vga vga;
    SurfaceScreen screen;
    Rig() {
        for (std::uint8_t i = 0; i < 16; ++i) {
            vga.attribute[i] = i;
            vga.dac[i] = ulpa::machine::kDefaultPalette[i];
        }
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) vga.plot(x, y, static_cast<std::uint8_t>((x / 10 + y / 10) % 16));
        vga.changes.clear();
    }
    ~Rig() { SDL_FreeSurface(surface); }
};

// One move of a drag: the 10 x 16 block under the arrow put back at its old
// place, the cell under it painted, the arrow drawn a few pixels on.
void BM_PointerMoveAt2x(benchmark::State& state) {
    Rig r;
    int x = 100;
    for (auto _ : state) {
        r.vga.changes.add(Rect{x, 200, 10, 16});
        r.vga.changes.add(Rect{x / 10 * 10, 200, 10, 10});
        r.vga.changes.add(Rect{x + 4, 201, 10, 16});
        r.screen.draw_parts(r.surface, {2, 0, 0}, r.vga, r.vga.changes.rects());
        benchmark::DoNotOptimize(r.screen.rects().data());
        r.vga.changes.clear();
        x = x < 600 ? x + 4 : 100;
    }
    state.SetLabel("goal <= 50 us");
}
BENCHMARK(BM_PointerMoveAt2x)->Unit(benchmark::kMicrosecond);

void BM_FullFrameAt2x(benchmark::State& state) {
    Rig r;
    for (auto _ : state) {
        r.screen.draw_all(r.surface, {2, 0, 0}, r.vga);
        benchmark::DoNotOptimize(r.surface->pixels);
    }
    state.SetLabel("goal <= 1.5 ms (1500 us)");
}
BENCHMARK(BM_FullFrameAt2x)->Unit(benchmark::kMicrosecond);

}  // namespace
