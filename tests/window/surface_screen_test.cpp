// Where the screen lies in a window of any size, and drawing it into the
// window's surface part by part: after any run of changes the surface must
// hold exactly what a full repaint would, at every scale, window size, grid
// and pixel depth, or the window keeps stale pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "machine/machine.h"
#include "hosts/sdl/layout.h"
#include "hosts/sdl/surface_screen.h"
#include "tests/window/surface_check.h"

namespace {

using ulpa::machine::kScreenHeight;
using ulpa::machine::kScreenWidth;
using ulpa::machine::Rect;
using ulpa::machine::Vga;
using ulpa::hosts::sdl::Layout;
using ulpa::hosts::sdl::lay_out;
using ulpa::hosts::sdl::ScreenPoint;
using ulpa::hosts::sdl::screen_point;
using ulpa::hosts::sdl::SurfaceScreen;
using ulpa::test::first_difference;

struct LayoutCase {
    int w, h;
    bool grid;
    int scale;  // 0: the filling scale
    int x, y, width, height;
    bool grid_shown;
};

// The picture fills the window: the largest whole scale when that fills most
// of it, else the scale that fills it; centred, the grid's 63 and 43 lines
// beside the screen's own pixels where there is room for them.
TEST(Layout, FillsTheWindowAtAWholeScaleOrTheFillingOne) {
    const LayoutCase cases[] = {
        {640, 480, false, 1, 0, 0, 640, 480, false},
        {1280, 960, false, 2, 0, 0, 1280, 960, false},
        {1600, 1200, false, 2, 160, 120, 1280, 960, false},    // 2.5 fits: 2 is 80% of it
        {1920, 1080, false, 2, 320, 60, 1280, 960, false},     // 2.25 fits: 2 is 89% of it
        {3840, 2160, false, 4, 640, 120, 2560, 1920, false},
        {1366, 768, false, 0, 171, 0, 1024, 768, false},       // a full screen of 1366 x 768
        {1366, 741, false, 0, 189, 0, 988, 741, false},        // maximised, below a title bar
        {1279, 960, false, 0, 0, 0, 1279, 959, false},         // a pixel short of 2x: 1.998x
        {1000, 480, false, 1, 180, 0, 640, 480, false},
        {800, 600, false, 1, 80, 60, 640, 480, false},         // 1.25 fits: 1 is 80% of it
        {1440, 900, false, 0, 120, 0, 1200, 900, false},       // 1.875 fits: 1 is 53%
        {600, 400, false, 1, -20, -40, 640, 480, false},       // smaller than the screen: 1x, cut
        // The grid's lines come out of the room the pixels have.
        {1920, 1080, true, 2, 288, 38, 1343, 1003, true},
        {1280, 960, true, 0, 0, 2, 1280, 955, true},           // 1.9x with the lines
        {703, 523, true, 1, 0, 0, 703, 523, true},
        {702, 523, true, 1, 31, 21, 640, 480, false},          // no room: no grid
        {640, 480, true, 1, 0, 0, 640, 480, false},
    };
    for (const LayoutCase& c : cases) {
        const Layout at = lay_out(c.w, c.h, c.grid);
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + (c.grid ? " grid" : "");
        EXPECT_EQ(at.scale, c.scale) << name;
        EXPECT_EQ(at.x, c.x) << name;
        EXPECT_EQ(at.y, c.y) << name;
        EXPECT_EQ(at.width, c.width) << name;
        EXPECT_EQ(at.height, c.height) << name;
        EXPECT_EQ(at.grid, c.grid_shown) << name;
    }
}

// At any size: no screen pixel more than one window pixel wider or taller
// than another, the screen's shape kept, and every window pixel of the screen
// (but the grid's lines) owned by exactly one screen pixel.
TEST(Layout, ScreenPixelsDifferByOneWindowPixelAtMost) {
    for (int w = 640; w <= 2600; w += 37)
        for (int h = 480; h <= 1700; h += 29)
            for (bool grid : {false, true}) {
                const Layout at = lay_out(w, h, grid);
                const std::string name = std::to_string(w) + "x" + std::to_string(h) + (grid ? " grid" : "");
                int least_w = 1 << 20, most_w = 0, least_h = 1 << 20, most_h = 0;
                for (int i = 0; i < kScreenWidth; ++i) {
                    const int own = at.column[static_cast<std::size_t>(i) + 1] - at.column[static_cast<std::size_t>(i)] -
                                    at.line_after_column(i);
                    least_w = std::min(least_w, own);
                    most_w = std::max(most_w, own);
                }
                for (int j = 0; j < kScreenHeight; ++j) {
                    const int own = at.row[static_cast<std::size_t>(j) + 1] - at.row[static_cast<std::size_t>(j)] -
                                    at.line_after_row(j);
                    least_h = std::min(least_h, own);
                    most_h = std::max(most_h, own);
                }
                ASSERT_GE(least_w, 1) << name;
                ASSERT_LE(most_w - least_w, 1) << name;
                ASSERT_GE(least_h, 1) << name;
                ASSERT_LE(most_h - least_h, 1) << name;
                ASSERT_LE(std::max(most_w, most_h) - std::min(least_w, least_h), 1) << name;
                if (at.scale) {
                    ASSERT_EQ(least_w, at.scale) << name;
                    ASSERT_EQ(most_h, at.scale) << name;
                }
                // Inside the window, as large as it can be at the screen's shape.
                const int pixels_w = at.width - (at.grid ? 63 : 0), pixels_h = at.height - (at.grid ? 43 : 0);
                ASSERT_LE(std::abs(pixels_w * 3 - pixels_h * 4), 4) << name;
                ASSERT_TRUE(at.x >= 0 && at.y >= 0 && at.x + at.width <= w && at.y + at.height <= h) << name;
                ASSERT_TRUE(at.x + at.width == w || at.y + at.height == h || at.scale) << name;
                ASSERT_GE(pixels_w, 0.75 * std::min(w - (at.grid ? 63 : 0), (h - (at.grid ? 43 : 0)) * 4 / 3) - 1) << name;
                ASSERT_EQ(at.grid, grid && w >= 703 && h >= 523) << name;
            }
}

TEST(Layout, WindowPositionsMapToTheScreenPixelUnderThemAndStopAtItsEdge) {
    const Layout at = lay_out(1600, 1200, false);  // 2x at (160, 120)
    struct Case {
        int wx, wy, x, y;
    } cases[] = {
        {160, 120, 0, 0},   {161, 121, 0, 0},   {162, 123, 1, 1},     {1439, 1079, 639, 479},
        {0, 0, 0, 0},       {159, 500, 0, 190}, {1440, 1080, 639, 479}, {1599, 10, 639, 0},
        {-50, -50, 0, 0},   {800, 600, 320, 240},
    };
    for (const auto& c : cases) EXPECT_EQ(screen_point(at, c.wx, c.wy), (ScreenPoint{c.x, c.y})) << c.wx << "," << c.wy;
}

// At any scale each window pixel of a screen pixel maps back to it, so that
// every screen pixel can be reached and the arrow's tip lands under the
// pointer; a grid line maps to the pixel before it.
TEST(Layout, EveryWindowPixelMapsBackToTheScreenPixelItShows) {
    for (const auto& [w, h, grid] : {std::tuple{1366, 768, false}, {1366, 741, true}, {1920, 1080, true},
                                     {1279, 960, false}, {2000, 1500, false}, {1500, 1130, true}}) {
        const Layout at = lay_out(w, h, grid);
        for (int i = 0; i < kScreenWidth; ++i)
            for (int wx = at.column[static_cast<std::size_t>(i)]; wx < at.column[static_cast<std::size_t>(i) + 1]; ++wx)
                ASSERT_EQ(screen_point(at, at.x + wx, at.y).x, i) << w << "x" << h << " column " << wx;
        for (int j = 0; j < kScreenHeight; ++j)
            for (int wy = at.row[static_cast<std::size_t>(j)]; wy < at.row[static_cast<std::size_t>(j) + 1]; ++wy)
                ASSERT_EQ(screen_point(at, at.x, at.y + wy).y, j) << w << "x" << h << " row " << wy;
        EXPECT_EQ(screen_point(at, -1, -1), (ScreenPoint{0, 0}));
        EXPECT_EQ(screen_point(at, w, h), (ScreenPoint{639, 479}));
    }
}

struct SurfaceCase {
    const char* name;
    int w, h;
    Uint32 format;
    bool grid = false;
};

class PartByPart : public testing::TestWithParam<SurfaceCase> {};

TEST_P(PartByPart, EndsAsAFullRepaintWould) {
    const SurfaceCase c = GetParam();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, c.format);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    // Left over from before: the repaint must cover the bars too.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 200, 100, 50));
    const Layout at = lay_out(c.w, c.h, c.grid);
    ASSERT_EQ(at.grid, c.grid);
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
                                         SurfaceCase{"depth24", 1280, 960, SDL_PIXELFORMAT_RGB24},
                                         // The filling scales: uneven pixels, at most one apart.
                                         SurfaceCase{"filling_1366x768", 1366, 768, SDL_PIXELFORMAT_RGB888},
                                         SurfaceCase{"filling_maximised", 1366, 741, SDL_PIXELFORMAT_RGB888},
                                         SurfaceCase{"filling_depth16", 1366, 741, SDL_PIXELFORMAT_RGB565},
                                         SurfaceCase{"filling_depth24", 1000, 730, SDL_PIXELFORMAT_RGB24},
                                         // The grid's lines between the cells.
                                         SurfaceCase{"grid_scale2", 1920, 1080, SDL_PIXELFORMAT_RGB888, true},
                                         SurfaceCase{"grid_filling", 1366, 768, SDL_PIXELFORMAT_RGB888, true},
                                         SurfaceCase{"grid_scale1", 703, 523, SDL_PIXELFORMAT_RGB888, true},
                                         SurfaceCase{"grid_depth16", 1400, 1100, SDL_PIXELFORMAT_RGB565, true},
                                         SurfaceCase{"grid_depth24", 1400, 1100, SDL_PIXELFORMAT_RGB24, true}),
                         [](const testing::TestParamInfo<SurfaceCase>& i) { return std::string(i.param.name); });

}  // namespace
