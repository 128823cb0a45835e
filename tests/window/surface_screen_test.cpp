// Drawing the screen into a window's surface part by part: after any run of
// changes the surface must hold exactly what a full repaint would, at every
// scale, window size and pixel depth, or the window keeps stale pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "machine/machine.h"
#include "hosts/sdl/surface_screen.h"
#include "tests/window/surface_check.h"

namespace {

using ulpa::machine::kScreenHeight;
using ulpa::machine::kScreenWidth;
using ulpa::machine::Rect;
using ulpa::machine::Vga;
using ulpa::hosts::sdl::Placement;
using ulpa::hosts::sdl::SurfaceScreen;
using ulpa::test::first_difference;

struct PlaceCase {
    int w, h;
    Placement want;
};

TEST(Placement, LargestWholeScaleCentred) {
    const PlaceCase cases[] = {
        {640, 480, {1, 0, 0}},      {1280, 960, {2, 0, 0}},    {1279, 960, {1, 319, 240}},
        {1600, 1200, {2, 160, 120}}, {1919, 1440, {2, 319, 240}}, {1920, 1080, {2, 320, 60}},
        {700, 481, {1, 30, 0}},     {600, 400, {1, -20, -40}},  {3840, 2160, {4, 640, 120}},
    };
    for (const auto& c : cases) EXPECT_EQ(ulpa::hosts::sdl::place(c.w, c.h), c.want) << c.w << "x" << c.h;
}

TEST(Placement, WindowPositionsMapToTheScreenPixelUnderThemAndStopAtItsEdge) {
    const Placement at{2, 160, 120};
    struct Case {
        int wx, wy, x, y;
    } cases[] = {
        {160, 120, 0, 0},   {161, 121, 0, 0},   {162, 123, 1, 1},     {1439, 1079, 639, 479},
        {0, 0, 0, 0},       {159, 500, 0, 190}, {1440, 1080, 639, 479}, {1599, 10, 639, 0},
        {-50, -50, 0, 0},   {800, 600, 320, 240},
    };
    for (const auto& c : cases) {
        const SDL_Point p = ulpa::hosts::sdl::screen_point(at, c.wx, c.wy);
        EXPECT_EQ(p.x, c.x) << c.wx << "," << c.wy;
        EXPECT_EQ(p.y, c.y) << c.wx << "," << c.wy;
    }
}

struct SurfaceCase {
    const char* name;
    int w, h;
    Uint32 format;
};

class PartByPart : public testing::TestWithParam<SurfaceCase> {};

TEST_P(PartByPart, EndsAsAFullRepaintWould) {
    const SurfaceCase c = GetParam();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, c.format);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    // Left over from before: the repaint must cover the bars too.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 200, 100, 50));
    const Placement at = ulpa::hosts::sdl::place(c.w, c.h);
    Vga vga;
    for (std::uint8_t i = 0; i < 16; ++i) {
        vga.attribute[i] = i;
        vga.dac[i] = ulpa::machine::kDefaultPalette[i];
    }
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) vga.plot(x, y, static_cast<std::uint8_t>((x / 10 + y / 10) % 16));
    SurfaceScreen screen;
    screen.draw_all(surface, at, vga);
    vga.changes.clear();
    ASSERT_EQ(first_difference(surface, vga, at), "");

    // Pixels here and there, blocks stored in bulk, the corners: several
    // changes between two draws, as a busy pass of the loop makes them.
    std::uint32_t seed = 12345;
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 6; ++i) {
            const int x = next(kScreenWidth), y = next(kScreenHeight);
            if (i % 2) {
                vga.plot(x, y, static_cast<std::uint8_t>(next(16)));
            } else {
                const int w = std::min(1 + next(40), kScreenWidth - x), h = std::min(1 + next(30), kScreenHeight - y);
                for (int r = y; r < y + h; ++r)
                    std::memset(&vga.pixels[static_cast<std::size_t>(r) * kScreenWidth + static_cast<std::size_t>(x)],
                                next(16), static_cast<std::size_t>(w));
                vga.stored({x, y, w, h});
            }
        }
        vga.plot(round % 2 ? 639 : 0, round % 3 ? 479 : 0, static_cast<std::uint8_t>(round % 16));
        screen.draw_parts(surface, at, vga, vga.changes.rects());
        // What the window system is told to take lies inside the surface.
        for (const SDL_Rect& r : screen.rects()) {
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.x + r.w, c.w);
            EXPECT_LE(r.y + r.h, c.h);
        }
        vga.changes.clear();
        ASSERT_EQ(first_difference(surface, vga, at), "") << "round " << round;
    }

    // New colours: the host repaints all.
    vga.dac[0] = {10, 20, 30};
    screen.draw_all(surface, at, vga);
    EXPECT_EQ(first_difference(surface, vga, at), "");
    SDL_FreeSurface(surface);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, PartByPart,
                         testing::Values(SurfaceCase{"scale2", 1280, 960, SDL_PIXELFORMAT_RGB888},
                                         SurfaceCase{"scale1", 640, 480, SDL_PIXELFORMAT_RGB888},
                                         SurfaceCase{"scale3_bars", 2000, 1500, SDL_PIXELFORMAT_ARGB8888},
                                         // Room for the frame on the right and at the bottom only.
                                         SurfaceCase{"one_pixel_over", 1281, 961, SDL_PIXELFORMAT_RGB888},
                                         SurfaceCase{"smaller_than_the_screen", 600, 400, SDL_PIXELFORMAT_RGB888},
                                         SurfaceCase{"depth16", 1300, 970, SDL_PIXELFORMAT_RGB565},
                                         SurfaceCase{"depth24", 1280, 960, SDL_PIXELFORMAT_RGB24}),
                         [](const testing::TestParamInfo<SurfaceCase>& i) { return std::string(i.param.name); });

}  // namespace
