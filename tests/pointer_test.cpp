// The editor's arrow: where it is drawn, how it is cut off at the edges, and
// that it never leaves a trace in the picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/state.h"
#include "runtime/screen.h"
#include "tests/harness.h"
#include "tests/screen_model.h"

namespace ulpa::test {
namespace {

std::string move(int x, int y, int buttons = 0, int passes = 1) { return mouse_move(x, y, buttons, passes); }

constexpr char kEnd[] = "key Esc\npass\n";

TEST(Pointer, StartUpSavesTheBlackCornerAndPointsTheOldPositionAtTheCentre) {
    // Without a mouse the program ends right after the start-up save.
    hosts::sim::Options o;
    o.no_mouse = true;
    run_editor("", o);
    const auto& bg = editor::state.background;
    EXPECT_EQ(bg[0] | bg[1] << 8, 10);
    EXPECT_EQ(bg[2] | bg[3] << 8, 16);
    for (std::size_t i = 4; i < runtime::block_size(10, 16); ++i) ASSERT_EQ(bg[i], 0) << i;
    EXPECT_EQ(editor::state.old_x, 320);
    EXPECT_EQ(editor::state.old_y, 240);
}

TEST(Pointer, FirstPassDrawsAtTheCornerTheSecondAtTheMouse) {
    TempDir dir;
    // The first dump runs at the first mouse sample, after the first pass has
    // already shown the arrow; the second at the second sample.
    SimRun r = run_editor("mouse 200 300\ndump first.txt\npass\ndump second.txt\n" + std::string(kEnd));
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_TRUE(same_screen(read_dump("first.txt").data(), ScreenModel::start().with_arrow(0, 0)));
    EXPECT_TRUE(same_screen(read_dump("second.txt").data(), ScreenModel::start().with_arrow(200, 300)));
}

// Moving over the bar, the strip and painted cells, one pixel at a time and in
// jumps, and back: everything under the arrow is as it was.
TEST(Pointer, LeavesNoTraceOverTheBarTheStripAndThePicture) {
    TempDir dir;
    std::string script = move(300, 300, 0, 2) + "dump before.txt\n";
    // A painted cell in colour 13, with the arrow's transparent part over it.
    script += move(525, 20, 1) + move(105, 105, 1) + move(300, 300);
    script += "dump painted.txt\n";
    for (int y = 300; y >= 0; y -= 7) script += move(300, y);
    for (int x = 300; x <= 639; x += 13) script += move(x, 3);
    for (int step = 0; step < 30; ++step) script += move(95 + step, 95 + step / 2);  // over the cell, one pixel a move
    script += move(103, 101, 0, 3) + "dump over.txt\n";
    script += move(639, 0) + move(0, 0) + move(1, 1) + move(639, 39) + move(20, 35) + move(300, 300, 0, 2);
    script += "dump after.txt\n";
    script += kEnd;
    SimRun r = run_editor(script);
    ASSERT_EQ(r.exit_code, 0);

    EXPECT_TRUE(same_screen(read_dump("before.txt").data(), ScreenModel::start().with_arrow(300, 300)));
    const ScreenModel painted = ScreenModel::start(13).cell(105, 105, 13);
    EXPECT_TRUE(same_screen(read_dump("painted.txt").data(), painted.with_arrow(300, 300)));
    EXPECT_TRUE(same_screen(read_dump("over.txt").data(), painted.with_arrow(103, 101)));
    EXPECT_TRUE(same_screen(read_dump("after.txt").data(), painted.with_arrow(300, 300)));
    EXPECT_EQ(read_file("painted.txt"), read_file("after.txt"));
}

struct EdgeCase {
    int x, y;
    int saved_w, saved_h;  // the block the background save holds there
};

class PointerAtEdge : public testing::TestWithParam<EdgeCase> {};

// At the right and bottom edges only the part of the arrow on the screen is
// drawn, the saved block is cut off to match, and putting it back works.
TEST_P(PointerAtEdge, IsCutOffAndPutBack) {
    const EdgeCase c = GetParam();
    TempDir dir;
    // The cell under the tip is painted (colour 12), so the picture shows
    // through the arrow's transparent part and must come back after it.
    SimRun r = run_editor(move(485, 20, 1) + move(c.x, c.y, 1) + move(c.x, c.y, 0, 2) + "dump at.txt\n" +
                          move(300, 300, 0, 2) + kEnd);
    ASSERT_EQ(r.exit_code, 0);
    ScreenModel painted = ScreenModel::start(12);
    if (c.y > 40) painted.cell(c.x, c.y, 12);  // on the bar the left button picks instead
    EXPECT_TRUE(same_screen(read_dump("at.txt").data(), painted.with_arrow(c.x, c.y)));
    EXPECT_TRUE(same_screen(r, painted.with_arrow(300, 300)));

    // The same position as a unit: the block saved there, and the screen back
    // as it was after the arrow is taken off again.
    static EdgeCase unit;
    static int w, h;
    static bool restored;
    unit = c;
    run_entry(
        [] {
            runtime::set_screen_mode();
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) runtime::set_pixel(x, y, (x * 3 + y) % 16);
            editor::state = editor::State{};
            editor::state.x = static_cast<std::int16_t>(unit.x);
            editor::state.y = static_cast<std::int16_t>(unit.y);
            editor::show_pointer();
            const auto& bg = editor::state.background;
            w = bg[0] | bg[1] << 8;
            h = bg[2] | bg[3] << 8;
            editor::restore_under_pointer();
            restored = true;
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) restored = restored && runtime::read_pixel(x, y) == (x * 3 + y) % 16;
        },
        "");
    EXPECT_EQ(w, c.saved_w);
    EXPECT_EQ(h, c.saved_h);
    EXPECT_TRUE(restored);
}

INSTANTIATE_TEST_SUITE_P(Cases, PointerAtEdge,
                         testing::Values(EdgeCase{630, 464, 10, 16},  // both forms give the edge: whole arrow
                                         EdgeCase{629, 463, 10, 16}, EdgeCase{631, 100, 9, 16},
                                         EdgeCase{635, 470, 5, 10},  // columns 0..4 of rows 0..9
                                         EdgeCase{639, 479, 1, 1},   // the tip alone
                                         EdgeCase{639, 0, 1, 16}, EdgeCase{0, 479, 10, 1},
                                         EdgeCase{100, 470, 10, 10}),
                         [](const auto& info) {
                             return std::to_string(info.param.x) + "_" + std::to_string(info.param.y);
                         });

}  // namespace
}  // namespace ulpa::test
