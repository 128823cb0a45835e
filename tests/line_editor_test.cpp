// The line editor on its own: after every key the screen shows exactly the
// line and the position mark, nothing more, and the mark has its shape.
#include "runtime/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/keys.h"
#include "runtime/console.h"
#include "runtime/pc.h"
#include "runtime/program.h"
#include "runtime/screen.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

using namespace runtime;
using machine::KeyPair;

KeyPair named(std::string_view name) { return *machine::key_by_name(name); }
KeyPair ch(char c) { return machine::key_for_char(static_cast<std::uint8_t>(c)); }

bool glyph_bit(std::uint8_t c, int x, int y) {
    return machine::font_glyph(c)[static_cast<std::size_t>(y)] & (0x80 >> x);
}

// The cell (row, column) holds character c drawn by the console over
// `background` (c 0: nothing drawn), inverted from pixel row `mark_top` down
// (16: not inverted).
::testing::AssertionResult cell_is(int row, int column, int c, int background, int mark_top) {
    const auto& vga = pc().adapter();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            int want = c ? (glyph_bit(static_cast<std::uint8_t>(c), x, y) ? 15 : 0) : background;
            if (y >= mark_top) want ^= 15;
            const int got = vga.at((column - 1) * 8 + x, (row - 1) * 16 + y);
            if (got != want)
                return ::testing::AssertionFailure() << "row " << row << " column " << column << " pixel (" << x << ", "
                                                     << y << "): " << got << " instead of " << want;
        }
    return ::testing::AssertionSuccess();
}

constexpr int kWhole = 0, kLowerHalf = 8, kNoMark = 16;

TEST(LineEditor, MarkInvertsTheWholeCellOrItsLowerHalf) {
    run_in_graphics_mode([] {
        fill_rectangle(0, 0, 639, 15, 4);
        write_text("? ");
        LineEditor ed;
        EXPECT_TRUE(cell_is(1, 3, 0, 4, kWhole));  // over the painting: 4 becomes 11
        ed.press(ch('1'));
        EXPECT_TRUE(cell_is(1, 3, '1', 4, kNoMark));
        EXPECT_TRUE(cell_is(1, 4, 0, 4, kWhole));
        ed.press(named("Ins"));
        EXPECT_TRUE(ed.inserting());
        EXPECT_TRUE(cell_is(1, 4, 0, 4, kLowerHalf));
        ed.press(named("Left"));  // also back to overwrite mode
        EXPECT_FALSE(ed.inserting());
        EXPECT_TRUE(cell_is(1, 3, '1', 4, kWhole));
        EXPECT_TRUE(cell_is(1, 4, 0, 4, kNoMark));  // the painting is back as it was
        ed.press(named("Ins"));
        EXPECT_TRUE(cell_is(1, 3, '1', 4, kLowerHalf));
        ed.press(named("Enter"));
        EXPECT_TRUE(cell_is(1, 3, '1', 4, kNoMark));
        EXPECT_TRUE(cell_is(1, 4, 0, 4, kNoMark));
    });
}

// After every key of `keys`, from the text cursor at row 5, column 75 of a
// black screen: every cell of the line's rows shows the line's character or
// nothing, and the cell of the editing position its mark.
void check_every_key(const std::vector<KeyPair>& keys, int rows) {
    run_in_graphics_mode([&] {
        text_cursor() = TextCursor{5, 75};
        LineEditor ed;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            ed.press(keys[k]);
            ASSERT_LE(ed.length(), LineEditor::kCapacity);
            ASSERT_LE(ed.position(), ed.length());
            const auto text = ed.text();
            for (int i = 0; i < rows * 80 - 74; ++i) {
                const int offset = 74 + i;
                const int c = i < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]) : 0;
                // The end of a line that fills its row to column 80 is in
                // column 81, which has no cell to mark.
                const bool in_column_81 = i == ed.length() && offset % 80 == 0;
                const int mark =
                    i == ed.position() && !in_column_81 ? (ed.inserting() ? kLowerHalf : kWhole) : kNoMark;
                ASSERT_TRUE(cell_is(5 + offset / 80, offset % 80 + 1, c, 0, mark)) << "after key " << k;
            }
        }
    });
}

std::vector<KeyPair> keys_of(std::string_view s) {
    std::vector<KeyPair> keys;
    for (char c : s) keys.push_back(ch(c));
    return keys;
}

TEST(LineEditor, ScreenShowsTheLineAndOneMarkAfterEveryKey) {
    // Across the end of row 5 and back: typing, inserting, deleting, Esc.
    std::vector<KeyPair> keys = keys_of("123456789");
    for (const char* name : {"Home", "Ins", "Right", "Ins"}) keys.push_back(named(name));
    for (KeyPair k : keys_of("ab")) keys.push_back(k);
    for (const char* name : {"Del", "Del", "Backspace", "Left", "Left", "Left", "Backspace", "End", "Right", "Right",
                             "Home", "Backspace", "Backspace", "Up", "Ins", "Esc", "Backspace", "Del", "Right"})
        keys.push_back(named(name));
    check_every_key(keys, 2);
}

TEST(LineEditor, FullLineOverThreeRowsKeepsItsShape) {
    std::vector<KeyPair> keys;
    for (int i = 0; i < 260; ++i) keys.push_back(ch(static_cast<char>('a' + i % 26)));
    for (const char* name : {"Home", "Ins", "Del", "Ins", "Home", "Del", "Del"}) keys.push_back(named(name));
    for (int i = 0; i < 5; ++i) keys.push_back(ch('#'));
    keys.push_back(named("End"));
    check_every_key(keys, 5);
}

TEST(LineEditor, LineFillingItsRowMakesTheNextRowOnlyForAFurtherCharacter) {
    run_in_graphics_mode([] {
        fill_rectangle(0, 16, 639, 31, 4);  // row 2
        text_cursor() = TextCursor{1, 77};
        LineEditor ed;
        for (KeyPair k : keys_of("1234")) ed.press(k);
        // In column 81: no mark anywhere, row 2 untouched.
        EXPECT_EQ(ed.cell(ed.position()).row, 1);
        EXPECT_EQ(ed.cell(ed.position()).column, 81);
        EXPECT_TRUE(cell_is(1, 80, '4', 0, kNoMark));
        for (int column = 1; column <= 80; ++column) ASSERT_TRUE(cell_is(2, column, 0, 4, kNoMark)) << column;
        ed.press(ch('5'));
        EXPECT_TRUE(cell_is(2, 1, '5', 4, kNoMark));
        EXPECT_TRUE(cell_is(2, 2, 0, 4, kWhole));
        ed.press(named("Backspace"));  // back in column 81: the blank stays, the mark goes
        EXPECT_TRUE(cell_is(2, 1, ' ', 4, kNoMark));
        EXPECT_TRUE(cell_is(2, 2, 0, 4, kNoMark));
        EXPECT_TRUE(cell_is(1, 80, '4', 0, kNoMark));
        ed.press(named("Left"));
        EXPECT_TRUE(cell_is(1, 80, '4', 0, kWhole));
    });
}

TEST(LineEditor, KeysAfterTheEndChangeNothing) {
    run_in_graphics_mode([] {
        LineEditor ed;
        ed.press(ch('4'));
        EXPECT_EQ(ed.press(named("Enter")), LineEditor::Outcome::Entered);
        EXPECT_EQ(ed.press(ch('5')), LineEditor::Outcome::Entered);
        EXPECT_EQ(ed.press(named("Ctrl+C")), LineEditor::Outcome::Entered);
        EXPECT_EQ(ed.text(), "4");
    });
}

TEST(LineEditor, BreakLeavesTheCursorAfterTheText) {
    static TextCursor at;
    SimRun r = run_in_graphics_mode([] {
        write_text("> ");
        LineEditor ed;
        for (KeyPair k : keys_of("12345")) ed.press(k);
        ed.press(named("Home"));
        EXPECT_EQ(ed.press(named("Ctrl+Break")), LineEditor::Outcome::Break);
        at = text_cursor();
    });
    EXPECT_EQ(r.transcript, "> 12345");
    EXPECT_EQ(at.row, 1);
    EXPECT_EQ(at.column, 8);
}

}  // namespace
}  // namespace ulpa::test
