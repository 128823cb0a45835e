// The editor's picture of record: after any sequence of strokes, undos, redos
// and saves it is the picture on the screen, cell for cell, also where the
// arrow stood over it; what the export noted is what its file holds; and its
// counters tell a stroke that goes on from one that has ended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/record.h"
#include "editor/start.h"
#include "picture/reader.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

using editor::record;
using picture::Canvas;

std::string move(int x, int y, int buttons = 0, int passes = 1) { return mouse_move(x, y, buttons, passes); }

const std::string kSave = save_keys("7");

// The canvas as the screen shows it, each cell read whole: a cell that is
// not one colour (the arrow over it) fails the test.
Canvas screen_cells(const SimRun& r) {
    Canvas cells{};
    for (int row = 0; row < picture::kRows; ++row)
        for (int c = 0; c < picture::kColumns; ++c) {
            const int x = c * 10, y = picture::kCanvasTop + row * 10;
            const int colour = r.pixel(x, y);
            for (int dy = 0; dy < 10; ++dy)
                for (int dx = 0; dx < 10; ++dx)
                    if (r.pixel(x + dx, y + dy) != colour) ADD_FAILURE() << "cell " << c << ", " << row << " is not whole";
            cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(colour);
        }
    return cells;
}

struct RecordCase {
    const char* name;
    std::string script;
    bool undo = false;
    bool opened = false;  // starts on a picture of stripes
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class Record : public testing::TestWithParam<RecordCase> {};

// The script, then the arrow up on the palette bar, where it covers no cell:
// the record is the screen. Then a save: what the export noted is the file.
TEST_P(Record, IsThePictureOnTheScreenAndTheSaveIsTheFile) {
    TempDir dir;
    const RecordCase& c = GetParam();
    editor::Start start;
    start.undo = c.undo;
    if (c.opened) {
        Canvas stripes{};
        for (std::size_t r = 0; r < stripes.size(); ++r) stripes[r].fill(static_cast<std::uint8_t>(r % 16));
        start.picture = stripes;
    }
    SimRun r = run_editor(c.script + move(300, 0, 0, 2) + kEndKey, {}, start);
    ASSERT_EQ(r.exit_code, 0) << r.transcript;
    EXPECT_EQ(record.cells(), screen_cells(r));

    TempDir again;
    const Canvas painted = record.cells();
    SimRun saved = run_editor(c.script + kSave + kEndKey, {}, start);
    ASSERT_EQ(saved.exit_code, 0) << saved.transcript;
    EXPECT_EQ(record.cells(), painted);
    const std::string file = read_file("ulpa.bas");
    picture::PictureProgram program;
    picture::ReadError error;
    ASSERT_TRUE(picture::read_picture_program(file, program, error)) << error.text();
    EXPECT_EQ(record.saved().cells, program.colours);
    EXPECT_EQ(record.saved().cells, painted);
    EXPECT_EQ(record.saved().bytes, file.size());
    EXPECT_EQ(record.saved().point_size, 7.0f);
    EXPECT_FALSE(record.differs_from_saved());
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Record,
    testing::Values(
        RecordCase{"NothingPainted", move(200, 200, 0, 2)},
        // The tip on the cell's corner: the arrow covers all of the cell it
        // paints, on every pass until it moves.
        RecordCase{"UnderTheArrowsTip", paint_at(4, 100, 100)},
        RecordCase{"TheCanvassCorners", paint_at(4, 0, 41) + paint_at(5, 639, 479) + paint_at(6, 639, 41) +
                                            paint_at(7, 0, 479)},
        RecordCase{"ADragAndAPick", move(40 * 9 + 20, 20, 1, 2) + move(105, 105, 1) + move(115, 105, 1) +
                                        move(125, 112, 1) + move(125, 112, 0, 2) + move(115, 105, 2, 2) +
                                        move(300, 300, 1, 2) + move(300, 300, 0, 2)},
        RecordCase{"PaintedBack", paint_at(4, 105, 105) + paint_at(0, 105, 105)},
        RecordCase{"UndoneAndRedone", paint_at(4, 105, 105) + paint_at(5, 205, 205) + kUndoKeys + kUndoKeys + kRedoKeys, true},
        RecordCase{"UndoneUnderTheArrow", paint_at(4, 105, 105) + move(101, 101, 0, 2) + kUndoKeys, true},
        RecordCase{"AnOpenedPictureUndone", paint_at(4, 105, 105) + kUndoKeys + paint_at(5, 305, 305), true, true},
        RecordCase{"SavedInBetween", paint_at(4, 105, 105) + kSave + paint_at(5, 105, 105), true}),
    [](const testing::TestParamInfo<RecordCase>& i) { return std::string(i.param.name); });

// What the session's stroke detection stands on: the button held on a cell
// paints on every pass, and changes the picture only where a cell takes a
// new colour.
TEST(RecordCounters, AHeldButtonPaintsEveryPassAndChangesACellOnce) {
    TempDir dir;
    const std::uint64_t paints = record.paints(), changes = record.changes(), starts = record.starts();
    // Red picked; five passes held on a cell, the button up; three more held
    // on the same cell, now red; a pick on the palette bar with the left
    // button and one with the right button on the canvas.
    const SimRun r = run_editor(move(40 * 4 + 20, 20, 1, 2) + move(40 * 4 + 20, 20, 0, 2) + move(105, 105, 1, 5) +
                                move(105, 105, 0, 2) + move(105, 105, 1, 3) + move(105, 105, 0, 2) +
                                move(40 * 6 + 20, 20, 1, 2) + move(300, 300, 2, 2) + move(300, 300, 0, 2) + kEndKey);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(record.starts() - starts, 1u);
    EXPECT_EQ(record.paints() - paints, 8u);
    EXPECT_EQ(record.changes() - changes, 2u);  // the start and the one cell
}

// Started again on a picture that differs from its file, the editor still
// knows what the file holds: the picture differs at once, differs no more
// once painted back as the file has it, and a save makes the file the picture.
TEST(RecordStart, KeepsWhatTheFileHoldsWhenStartedOnAChangedPicture) {
    TempDir dir;
    Canvas file{};  // black, as a new picture's file
    Canvas changed = file;
    changed[6][10] = 4;  // the cell under (105, 105)
    editor::Start start;
    start.picture = changed;
    start.file_holds = file;
    SimRun r = run_editor(move(300, 300, 0, 2) + kEndKey, {}, start);
    ASSERT_EQ(r.exit_code, 0) << r.transcript;
    EXPECT_EQ(record.cells(), changed);
    EXPECT_EQ(record.saved().cells, file);
    EXPECT_TRUE(record.differs_from_saved());

    r = run_editor(paint_at(0, 105, 105) + kEndKey, {}, start);
    ASSERT_EQ(r.exit_code, 0) << r.transcript;
    EXPECT_FALSE(record.differs_from_saved());

    r = run_editor(paint_at(5, 305, 305) + kSave + kEndKey, {}, start);
    ASSERT_EQ(r.exit_code, 0) << r.transcript;
    EXPECT_EQ(record.saved().cells, record.cells());
    EXPECT_EQ(record.cells()[6][10], 4);
    EXPECT_FALSE(record.differs_from_saved());
}

}  // namespace
}  // namespace ulpa::test
