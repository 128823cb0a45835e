// The record of where the screen changed, which the window and the page show
// instead of whole frames: it must cover every changed pixel (or a host leaves
// a stale one), and stay small for small changes (or nothing is gained).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "editor/state.h"
#include "machine/machine.h"
#include "hosts/sim/sim_host.h"
#include "runtime/program.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

using machine::DirtyRects;
using machine::Rect;

bool covered(const DirtyRects& c, int x, int y) {
    return std::any_of(c.rects().begin(), c.rects().end(), [&](const Rect& r) { return r.contains(x, y); });
}

std::size_t area(const DirtyRects& c) {
    std::size_t n = 0;
    for (const Rect& r : c.rects()) n += r.area();
    return n;
}

struct DirtyRectsCase {
    const char* name;
    std::vector<Rect> added;
    std::vector<Rect> expected;
};

class DirtyRectsTest : public testing::TestWithParam<DirtyRectsCase> {};

TEST_P(DirtyRectsTest, CoverWhatWasAddedWithFewRectangles) {
    const DirtyRectsCase& c = GetParam();
    DirtyRects parts;
    for (const Rect& r : c.added) parts.add(r);
    EXPECT_EQ(std::vector<Rect>(parts.rects().begin(), parts.rects().end()), c.expected);
    for (const Rect& r : c.added)
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) ASSERT_TRUE(covered(parts, x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DirtyRectsTest,
    testing::Values(
        DirtyRectsCase{"nothing", {}, {}},
        DirtyRectsCase{"empty_rectangle", {{5, 5, 0, 3}, {5, 5, 3, 0}}, {}},
        DirtyRectsCase{"one_pixel", {{639, 479, 1, 1}}, {{639, 479, 1, 1}}},
        DirtyRectsCase{"inside_another", {{10, 10, 50, 50}, {20, 20, 5, 5}}, {{10, 10, 50, 50}}},
        // The pointer's old place put back and its new place drawn: one part.
        DirtyRectsCase{"neighbours", {{100, 100, 10, 16}, {103, 98, 10, 16}}, {{100, 98, 13, 18}}},
        DirtyRectsCase{"far_apart", {{0, 0, 10, 10}, {600, 400, 10, 10}}, {{0, 0, 10, 10}, {600, 400, 10, 10}}},
        // A part that grows until it reaches another takes it in.
        DirtyRectsCase{"growing_into_another",
                  {{0, 0, 10, 10}, {200, 0, 10, 10}, {10, 0, 95, 10}, {105, 0, 95, 10}},
                  {{0, 0, 210, 10}}},
        // More far-apart parts than are kept: the two closest join.
        DirtyRectsCase{"five_corners",
                  {{0, 0, 10, 10}, {630, 0, 10, 10}, {0, 470, 10, 10}, {630, 470, 10, 10}, {320, 0, 10, 10}},
                  {{0, 0, 10, 10}, {320, 0, 320, 10}, {0, 470, 10, 10}, {630, 470, 10, 10}}},
        DirtyRectsCase{"whole_screen_takes_all", {{5, 5, 1, 1}, {600, 5, 1, 1}, {0, 0, 640, 480}}, {{0, 0, 640, 480}}}),
    [](const testing::TestParamInfo<DirtyRectsCase>& i) { return std::string(i.param.name); });

TEST(Vga, PlotRecordsOnlyAChangedPixelAndAGlyphAsOneRectangle) {
    machine::Vga vga;
    vga.plot(3, 4, 0);  // video memory starts black
    vga.plot(3, 4, 16);  // the same colour: only four planes
    EXPECT_TRUE(vga.changes.empty());
    EXPECT_EQ(vga.writes, 2u);
    for (int y = 16; y < 32; ++y)
        for (int x = 80; x < 88; ++x) vga.plot(x, y, (x + y) % 2 ? 15 : 0);
    EXPECT_EQ(std::vector<Rect>(vga.changes.rects().begin(), vga.changes.rects().end()),
              (std::vector<Rect>{{80, 16, 8, 16}}));
}

// A host that checks, every time the program hands it control, that the record
// covers every pixel that differs from what it last saw, and then clears it as
// a host that shows the screen does.
class WatchingHost : public machine::Host {
public:
    explicit WatchingHost(std::string_view script) : script_(std::string(script)), sim_(script_, {}, nullptr) {}
    bool open_display(machine::Machine& pc) override { return sim_.open_display(pc); }
    void close_display(const machine::Machine& pc) override {
        check(pc.adapter());
        sim_.close_display(pc);
    }
    void input(machine::Machine& pc, machine::Need need) override {
        check(pc.adapter());
        machine::shown(pc);
        sim_.input(pc, need);
    }
    int file_create(std::string_view name, int& handle) override { return sim_.file_create(name, handle); }
    int file_write(int handle, const std::uint8_t* data, std::size_t size, std::size_t& written) override {
        return sim_.file_write(handle, data, size, written);
    }
    int file_close(int handle) override { return sim_.file_close(handle); }
    void console_out(std::uint8_t byte) override { sim_.console_out(byte); }
    void beep() override {}
    machine::Fitting fitting() { return sim_.fitting(); }

    int stale = 0;                 // changed pixels the record missed
    std::vector<std::size_t> areas;  // the record's area at each look

private:
    void check(const machine::Vga& vga) {
        for (int y = 0; y < machine::kScreenHeight; ++y)
            for (int x = 0; x < machine::kScreenWidth; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * machine::kScreenWidth + static_cast<std::size_t>(x);
                if (vga.pixels[i] != shown_[i] && !covered(vga.changes, x, y)) {
                    if (stale == 0) ADD_FAILURE() << "first stale pixel " << x << "," << y << " at look " << areas.size();
                    ++stale;
                }
            }
        shown_ = vga.pixels;
        areas.push_back(area(vga.changes));
    }

    std::istringstream script_;  // read by sim_
    hosts::sim::SimHost sim_;
    std::array<std::uint8_t, machine::kScreenWidth * machine::kScreenHeight> shown_{};
};

struct Watched {
    int exit_code;
    int stale;
    std::vector<std::size_t> areas;
};

Watched watch(const std::string& script) {
    TempDir dir;
    WatchingHost host(script);
    machine::Machine pc(host, host.fitting());
    int code = -1;
    try {
        code = editor::run(pc, {});
    } catch (const hosts::sim::ScriptEnded&) {
        code = 3;
    }
    return {code, host.stale, host.areas};
}

std::string drag(int x0, int y0, int x1, int y1, int steps) {
    std::string s;
    for (int i = 0; i <= steps; ++i) s += mouse_move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, 1);
    return s + mouse_move(x1, y1, 0);
}

TEST(ScreenChanges, AWholeSessionLeavesNoChangedPixelOutsideTheRecord) {
    const std::string script = paint_at(4, 100, 100) + mouse_move(100, 100, 2, 2) + mouse_move(100, 100, 0) +
                               drag(200, 200, 400, 300, 40) + mouse_move(5, 470) +
                               "key s\npass\ntype 5\nkey Enter\npass 3\n" + drag(600, 450, 50, 45, 30) +
                               "key Esc\npass\n";
    const Watched w = watch(script);
    EXPECT_EQ(w.exit_code, 0);
    EXPECT_EQ(w.stale, 0);
    EXPECT_GT(w.areas.size(), 80u);
}

TEST(ScreenChanges, APointerMoveRecordsLittleMoreThanThePointer) {
    std::string moves;
    for (int i = 0; i < 30; ++i) moves += mouse_move(300 + 7 * i, 200 + 3 * i);
    const Watched start = watch("pass 3\n");
    const Watched w = watch("pass 3\n" + moves + "key Esc\npass\n");
    EXPECT_EQ(w.stale, 0);
    ASSERT_GT(w.areas.size(), start.areas.size() + 29);
    // The pointer is 10 x 16 pixels; its old and new place, and slack for
    // joining them, stay far below one per cent of the screen.
    for (std::size_t i = start.areas.size() + 1; i < start.areas.size() + 30; ++i)
        EXPECT_LE(w.areas[i], 3u * 10 * 16) << "move " << i - start.areas.size();
}

}  // namespace
}  // namespace ulpa::test
