// The palette bar, the colour strip, picking and painting, and the button
// rule that chooses between them, through the whole editor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/state.h"
#include "tests/harness.h"
#include "tests/screen_model.h"

namespace ulpa::test {
namespace {

std::string move(int x, int y, int buttons = 0, int passes = 1) { return mouse_move(x, y, buttons, passes); }

constexpr char kEnd[] = "key Esc\npass\n";

TEST(Palette, DefaultScreenThroughTheSimulator) {
    TempDir dir;
    Command c = run_sim_binary("script.txt", move(321, 123, 0, 2) + "dump start.txt\n" + kEnd);
    ASSERT_EQ(c.exit_code, 0) << c.err;
    EXPECT_EQ(c.out, "");
    EXPECT_TRUE(same_screen(read_dump("start.txt").data(), ScreenModel::start().with_arrow(321, 123)));
}

TEST(Palette, EverySwatchEdgePicksItsColour) {
    for (int i = 0; i < 16; ++i)
        for (int x : {40 * i, 40 * i + 39})
            for (int y : {6, 39}) {
                SimRun r = run_editor(move(x, y, 1, 2) + kEnd);
                ASSERT_EQ(r.exit_code, 0);
                EXPECT_EQ(editor::state.colour, i) << x << "," << y;
                // The strip shows the new colour over its full width.
                EXPECT_TRUE(same_screen(r, ScreenModel::start(i).with_arrow(x, y))) << x << "," << y;
            }
}

// A picture to act on: colour 3 current, cell (100, 40)-(109, 49) in colour 12.
std::string prepared() { return move(485, 20, 1) + move(105, 45, 1) + move(125, 20, 1) + move(300, 300); }

ScreenModel prepared_screen(int strip) { return ScreenModel::start(strip).cell(105, 45, 12); }

struct ButtonCase {
    const char* name;
    int from_x, from_y;  // where the arrow rests before the button goes down
    int x, y, buttons;
    int colour;  // the current colour afterwards
    bool paints; // the cell at (x, y) takes colour 3
};

class ButtonRule : public testing::TestWithParam<ButtonCase> {};

TEST_P(ButtonRule, PicksPaintsOrDoesNothing) {
    const ButtonCase c = GetParam();
    SimRun r = run_editor(prepared() + move(c.from_x, c.from_y, 0, 2) + move(c.x, c.y, c.buttons, 3) +
                          move(c.x, c.y, 0, 2) + kEnd);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(editor::state.colour, c.colour);
    ScreenModel want = prepared_screen(c.colour);
    if (c.paints) want.cell(c.x, c.y, 3);
    EXPECT_TRUE(same_screen(r, want.with_arrow(c.x, c.y)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonRule,
    testing::Values(
        // Row 40, the picture's top row, still picks with the left button.
        ButtonCase{"LeftAtRow40Picks", 105, 40, 105, 40, 1, 12, false},
        ButtonCase{"LeftAtRow41PaintsTheTopCell", 75, 41, 75, 41, 1, 3, true},
        ButtonCase{"LeftAtBottomRightPaintsTheLastCell", 639, 479, 639, 479, 1, 3, true},
        ButtonCase{"LeftOnTheBarPicks", 105, 39, 105, 39, 1, 2, false},
        // The strip reads itself: the current colour stays.
        ButtonCase{"LeftOnTheStripKeepsTheColour", 105, 0, 105, 0, 1, 3, false},
        ButtonCase{"LeftOnTheStripEndKeepsTheColour", 639, 5, 639, 5, 1, 3, false},
        ButtonCase{"RightOnTheStripKeepsTheColour", 0, 0, 0, 0, 2, 3, false},
        ButtonCase{"RightOnTheBarPicks", 625, 30, 625, 30, 2, 15, false},
        // The arrow stands where the right button reads: the picture counts.
        ButtonCase{"RightUnderTheArrowsTip", 103, 45, 103, 45, 2, 12, false},
        // (101, 41) is white in the arrow drawn at (100, 40).
        ButtonCase{"RightUnderTheArrowsWhite", 100, 40, 101, 41, 2, 12, false},
        ButtonCase{"RightOnBlackCanvas", 300, 300, 300, 300, 2, 0, false},
        // Any other button word does nothing at all; the arrow still follows.
        ButtonCase{"BothOnCanvas", 300, 300, 105, 45, 3, 3, false},
        ButtonCase{"BothOnBar", 300, 300, 105, 20, 3, 3, false},
        ButtonCase{"MiddleOnCanvas", 300, 300, 200, 200, 4, 3, false},
        ButtonCase{"MiddleOnBar", 300, 300, 105, 20, 4, 3, false},
        ButtonCase{"LeftAndMiddle", 300, 300, 200, 200, 5, 3, false},
        ButtonCase{"RightAndMiddle", 300, 300, 200, 200, 6, 3, false},
        ButtonCase{"AllThree", 300, 300, 105, 20, 7, 3, false},
        ButtonCase{"HighBitsOnly", 300, 300, 200, 200, 0x8000, 3, false},
        ButtonCase{"LeftWithHighBits", 300, 300, 200, 200, 0x8001, 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Every cell that a sample of the drag falls into is painted, in jumps of
// several cells too, and no cell between two samples.
TEST(Paint, LongDragPaintsEverySampledCell) {
    std::vector<std::pair<int, int>> samples;
    for (int k = 0; k < 400; ++k) {
        const int x = (k * 37) % 640;
        const int y = 41 + (k * k * 7 + k * 13) % 439;
        samples.emplace_back(x, y);
    }
    samples.emplace_back(639, 479);
    samples.emplace_back(0, 41);
    std::string script = move(405, 20, 1);  // colour 10
    for (auto [x, y] : samples) script += move(x, y, 1);
    script += move(320, 240, 0, 2);
    script += kEnd;
    SimRun r = run_editor(script);
    ASSERT_EQ(r.exit_code, 0);
    ScreenModel want = ScreenModel::start(10);
    for (auto [x, y] : samples) want.cell(x, y, 10);
    EXPECT_TRUE(same_screen(r, want.with_arrow(320, 240)));
}

struct HeldCase {
    const char* name;
    int x, y, buttons;
    int writes_per_pass;  // pixels stored per pass while the button is held
};

class HeldButton : public testing::TestWithParam<HeldCase> {};

// Two runs that differ only in how long the button is held: the difference in
// pixels written is one operation per extra pass, and nothing for a pass that
// has no move, no button and no key.
TEST_P(HeldButton, RepeatsItsOperationOnEveryPass) {
    const HeldCase c = GetParam();
    auto writes = [&](int passes) {
        SimRun r = run_editor(move(c.x, c.y, c.buttons, 3) + move(c.x, c.y, c.buttons, passes) + kEnd);
        EXPECT_EQ(r.exit_code, 0);
        return r.pc->adapter().writes;
    };
    const std::uint64_t few = writes(5);
    const std::uint64_t many = writes(5005);
    EXPECT_EQ(many - few, 5000u * static_cast<std::uint64_t>(c.writes_per_pass));
}

const int kRestore = 10 * 16;  // the block under the arrow, put back whole
const int kStrip = 640 * 6;

INSTANTIATE_TEST_SUITE_P(
    Cases, HeldButton,
    testing::Values(HeldCase{"IdleDrawsNothing", 205, 205, 0, 0}, HeldCase{"IdleOnTheBar", 205, 20, 0, 0},
                    HeldCase{"BothButtonsDrawNothing", 205, 205, 3, 0},
                    HeldCase{"MiddleButtonDrawsNothing", 205, 20, 4, 0},
                    // The same colour is painted again, and the arrow drawn again.
                    HeldCase{"LeftPaints", 205, 205, 1, kRestore + 100 + arrow_pixels()},
                    HeldCase{"LeftPicks", 205, 20, 1, kRestore + kStrip + arrow_pixels()},
                    HeldCase{"RightPicks", 205, 205, 2, kRestore + kStrip + arrow_pixels()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ulpa::test
