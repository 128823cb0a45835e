// Undo and redo of strokes (--undo): what each sequence of strokes, undos and
// redos leaves on the screen, that the arrow leaves no trace, that the saved
// file is the picture as shown, and that without the option the keys do
// nothing at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/state.h"
#include "tests/harness.h"
#include "tests/screen_model.h"

namespace ulpa::test {
namespace {

std::string move(int x, int y, int buttons = 0, int passes = 1) { return mouse_move(x, y, buttons, passes); }

// Picks `colour`, then presses the left button at (x, y) and lets it go.
std::string click(int colour, int x, int y) { return paint_at(colour, x, y); }

// Picks `colour`, then one stroke along row y through the xs in turn.
std::string stroke(int colour, int y, const std::vector<int>& xs) {
    std::string s = move(40 * colour + 20, 20, 1, 2) + move(40 * colour + 20, 20, 0, 2);
    for (int x : xs) s += move(x, y, 1);
    return s + move(xs.back(), y, 0, 2);
}

// One stroke along row y from x1 to x2, a sample in every cell on the way.
std::string drag(int colour, int x1, int x2, int y) {
    std::vector<int> xs;
    const int step = x2 >= x1 ? 10 : -10;
    for (int x = x1; x != x2 + step; x += step) xs.push_back(x);
    return stroke(colour, y, xs);
}

constexpr char kUndo[] = "key Ctrl+Z\npass\n";
constexpr char kRedo[] = "key Ctrl+Y\npass\n";
// A save whose first answer is refused ("Redo from start") and whose second is taken.
constexpr char kSave[] = "key s\npass\ntype abc\nkey Enter\ntype 5\nkey Enter\npass\n";
constexpr char kEnd[] = "key Esc\npass\n";

std::string times(int n, const std::string& s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct Cell {
    int x, y, colour;
};

struct UndoCase {
    const char* name;
    std::string script;
    std::vector<Cell> cells;  // the canvas afterwards; every other cell black
    int strip;                // the current colour afterwards
    int arrow_x, arrow_y;     // where the arrow rests
};

void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.name; }

SimRun run_with_undo(const std::string& script, const editor::Start& from = {}) {
    editor::Start start = from;
    start.undo = true;
    return run_editor(script, {}, start);
}

class Strokes : public testing::TestWithParam<UndoCase> {};

TEST_P(Strokes, LeaveTheCellsAndNoTraceOfTheArrow) {
    TempDir dir;
    const UndoCase& c = GetParam();
    SimRun r = run_with_undo(c.script + kEnd);
    ASSERT_EQ(r.exit_code, 0) << r.transcript;
    EXPECT_EQ(editor::state.colour, c.strip);
    ScreenModel want = ScreenModel::start(c.strip);
    for (const Cell& cell : c.cells) want.cell(cell.x, cell.y, cell.colour);
    EXPECT_TRUE(same_screen(r, want.with_arrow(c.arrow_x, c.arrow_y)));
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Strokes,
    testing::Values(
        UndoCase{"AClickUndone", click(4, 105, 105) + kUndo, {}, 4, 105, 105},
        UndoCase{"AClickRedone", click(4, 105, 105) + kUndo + kRedo, {{105, 105, 4}}, 4, 105, 105},
        // One stroke, however many cells: one undo takes all, one redo gives all back.
        UndoCase{"ADragUndoneWhole", drag(2, 105, 165, 205) + kUndo, {}, 2, 165, 205},
        UndoCase{"ADragRedoneWhole",
                 drag(2, 105, 165, 205) + kUndo + kRedo,
                 {{105, 205, 2}, {115, 205, 2}, {125, 205, 2}, {135, 205, 2}, {145, 205, 2}, {155, 205, 2},
                  {165, 205, 2}},
                 2, 165, 205},
        // Strokes come off newest first, and undo never changes the current colour.
        UndoCase{"TwoStrokesOneUndone",
                 drag(2, 105, 125, 205) + click(5, 305, 305) + kUndo,
                 {{105, 205, 2}, {115, 205, 2}, {125, 205, 2}},
                 5, 305, 305},
        UndoCase{"TwoStrokesBothUndone", drag(2, 105, 125, 205) + click(5, 305, 305) + kUndo + kUndo, {}, 5, 305, 305},
        // A stroke over a cell painted before gives it back its earlier colour, not black.
        UndoCase{"AStrokeOverAnEarlierOne",
                 click(4, 105, 105) + drag(6, 95, 125, 105) + kUndo,
                 {{105, 105, 4}},
                 6, 125, 105},
        // A cell painted twice in one stroke (there and back) gets the colour it had before the stroke.
        UndoCase{"ThereAndBackInOneStroke",
                 click(4, 115, 105) + stroke(6, 105, {105, 115, 125, 115, 105}) + kUndo,
                 {{115, 105, 4}},
                 6, 105, 105},
        // A new stroke after an undo drops what could have been redone.
        UndoCase{"ANewStrokeDropsTheRedo",
                 click(4, 105, 105) + click(6, 205, 205) + kUndo + click(9, 305, 305) + kRedo + kRedo,
                 {{105, 105, 4}, {305, 305, 9}},
                 9, 305, 305},
        // Undo past the start does nothing; redo then gives back only what there was.
        UndoCase{"UndoPastTheStart", click(4, 105, 105) + times(3, kUndo), {}, 4, 105, 105},
        UndoCase{"RedoAfterUndoPastTheStart",
                 click(4, 105, 105) + times(3, kUndo) + times(3, kRedo),
                 {{105, 105, 4}},
                 4, 105, 105},
        UndoCase{"UndoBeforeAnyStroke", std::string(kUndo) + kRedo + move(200, 200, 0, 2), {}, 15, 200, 200},
        // The arrow rests over the cell being undone and redone: its saved
        // background follows, so nothing of it stays behind when it moves.
        UndoCase{"UndoUnderTheArrow", click(4, 105, 105) + move(101, 101, 0, 2) + kUndo, {}, 4, 101, 101},
        UndoCase{"UndoUnderTheArrowThenMove",
                 click(4, 105, 105) + move(101, 101, 0, 2) + kUndo + kRedo + kUndo + move(300, 300, 0, 2),
                 {},
                 4, 300, 300},
        UndoCase{"RedoUnderTheArrowThenMove",
                 click(4, 105, 105) + move(101, 101, 0, 2) + kUndo + kRedo + move(300, 300, 0, 2),
                 {{105, 105, 4}},
                 4, 300, 300},
        // Undo draws the arrow where the mouse is now, as painting does.
        UndoCase{"TheArrowGoesToTheMouse", click(4, 105, 105) + "mouse 400 400\n" + kUndo, {}, 4, 400, 400},
        // A save, with a refused answer on the way, is not a stroke and keeps the history.
        UndoCase{"UndoAcrossASave",
                 click(4, 105, 105) + click(6, 205, 205) + kSave + kUndo,
                 {{105, 105, 4}},
                 6, 205, 205},
        UndoCase{"UndoAndRedoAcrossASave",
                 click(4, 105, 105) + click(6, 205, 205) + kUndo + kSave + kUndo + kRedo + kRedo,
                 {{105, 105, 4}, {205, 205, 6}},
                 6, 205, 205},
        // Picks are not strokes: the undo after a pick takes the stroke before it.
        UndoCase{"APickIsNoStroke", click(4, 105, 105) + move(300, 300, 2, 2) + move(500, 20, 1, 2) + move(500, 20) + kUndo,
                 {}, 12, 500, 20},
        // A stroke that goes up to the palette and back is still one stroke:
        // both colours come off together.
        UndoCase{"AStrokeThatPicksOnTheWay",
                 move(40 * 4 + 20, 20, 1, 2) + move(105, 105, 1) + move(300, 20, 1, 2) + move(205, 205, 1) +
                     move(205, 205, 0, 2) + kUndo,
                 {},
                 7, 205, 205},
        // A click that changes nothing is no stroke.
        UndoCase{"AClickThatChangesNothing", click(4, 105, 105) + click(4, 105, 105) + kUndo, {}, 4, 105, 105},
        // While the button is held the keys do nothing: the stroke is not over.
        UndoCase{"UndoWhilePainting",
                 move(40 * 4 + 20, 20, 1, 2) + move(105, 105, 1, 2) + kUndo + move(105, 105, 1) + move(105, 105, 0, 2),
                 {{105, 105, 4}},
                 4, 105, 105},
        // Ctrl+Shift+Z reaches the program as the same key as Ctrl+Z.
        UndoCase{"CodeOfCtrlZ", click(4, 105, 105) + "key code 26 44\npass\n", {}, 4, 105, 105},
        // The cells at the canvas's corners.
        UndoCase{"CornerCells",
                 click(4, 0, 41) + click(5, 639, 479) + click(6, 639, 41) + kUndo,
                 {{0, 41, 4}, {639, 479, 5}},
                 6, 639, 41}),
    [](const testing::TestParamInfo<UndoCase>& i) { return std::string(i.param.name); });

// An opened picture's cells are what the first undo goes back to.
TEST(Undo, AnOpenedPictureIsWhereUndoStops) {
    TempDir dir;
    picture::Canvas canvas{};
    for (auto& row : canvas) row.fill(3);
    editor::Start start;
    start.picture = canvas;
    SimRun r = run_with_undo(click(4, 105, 105) + drag(5, 305, 325, 305) + times(3, kUndo) + kEnd, start);
    ASSERT_EQ(r.exit_code, 0);
    ScreenModel want = ScreenModel::start(5);
    want.fill(0, 40, 639, 479, 3);
    EXPECT_TRUE(same_screen(r, want.with_arrow(325, 305)));
}

// More strokes than the history holds: the oldest go first, and the newest
// thousand can all be undone.
TEST(Undo, TheOldestStrokesAreDroppedFirst) {
    TempDir dir;
    constexpr int kStrokes = 1003;
    std::string script = move(40 * 9 + 20, 20, 1, 2) + move(40 * 9 + 20, 20, 0, 2);
    // Each stroke paints a cell of its own, row by row from the top.
    for (int i = 0; i < kStrokes; ++i) {
        const int x = i % 64 * 10 + 5, y = 45 + i / 64 * 10;
        script += move(x, y, 1) + move(x, y, 0);
    }
    script += times(kStrokes, kUndo) + move(300, 300, 0, 2);
    SimRun r = run_with_undo(script + kEnd);
    ASSERT_EQ(r.exit_code, 0);
    // The first three strokes are past undoing; all later ones are undone.
    ScreenModel want = ScreenModel::start(9);
    for (int i = 0; i < kStrokes - 1000; ++i) want.cell(i % 64 * 10 + 5, 45 + i / 64 * 10, 9);
    EXPECT_TRUE(same_screen(r, want.with_arrow(300, 300)));
}

// The saved program holds the picture as shown: after undos and redos it is
// byte for byte the save of the same picture painted straight.
TEST(Undo, TheSaveAfterUndoIsTheSaveOfThePictureAsShown) {
    const std::string straight = click(4, 105, 105) + drag(6, 305, 355, 305) + click(11, 639, 479);
    const std::string winding = click(4, 105, 105) + click(2, 205, 205) + kUndo + drag(6, 305, 355, 305) +
                                drag(13, 95, 135, 105) + kSave + kUndo + click(8, 405, 405) + kUndo + kUndo +
                                kRedo + click(11, 639, 479) + click(1, 5, 445) + kUndo;
    std::string want;
    {
        TempDir dir;
        SimRun r = run_editor(straight + kSave + kEnd);
        ASSERT_EQ(r.exit_code, 0);
        want = read_file("ulpa.bas");
    }
    TempDir dir;
    SimRun r = run_with_undo(winding + kSave + kEnd);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file("ulpa.bas"), want);
}

// Without --undo the editor is as it always was: Ctrl+Z and Ctrl+Y are keys
// it ignores, and the screen and the saved file are those of the same
// session without them.
TEST(Undo, WithoutTheOptionTheKeysDoNothing) {
    const std::string strokes = click(4, 105, 105) + drag(6, 305, 355, 305);
    struct Outcome {
        std::string dump, file;
    };
    auto session = [&](const std::string& keys) {
        TempDir dir;
        SimRun r = run_editor(strokes + keys + kSave + "dump screen.txt\n" + kEnd);
        EXPECT_EQ(r.exit_code, 0);
        return Outcome{read_file("screen.txt"), read_file("ulpa.bas")};
    };
    const Outcome plain = session(move(300, 300, 0, 2));
    const Outcome with_keys = session(move(300, 300, 0, 2) + kUndo + kUndo + kRedo + "key code 26 44\npass\n");
    ASSERT_EQ(plain.dump.size(), 641u * 480u);
    EXPECT_EQ(with_keys.dump, plain.dump);
    EXPECT_EQ(with_keys.file, plain.file);
}

}  // namespace
}  // namespace ulpa::test
