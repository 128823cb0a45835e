// The number prompt as the program meets it: the prompt, typing and editing
// the answer, rejected answers asked again, and Ctrl+C, through keys from a
// script on the simulated PC. Screens are compared pixel by pixel with the same
// text written by the console itself, so any trace of the editing shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/number_input.h"
#include "runtime/program.h"
#include "runtime/screen.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

using namespace runtime;

const std::string kPrompt = "Pisteen koko ulpaa avatessa (1-10): ";

Real answer;
TextCursor after;

// Asks once with `prompt`, `setup` first, and keeps the answer and where the
// cursor was left.
SimRun ask(std::string_view script, const std::function<void()>& setup = {}, const std::string& prompt = kPrompt) {
    answer = -12345;
    after = {};
    return run_in_graphics_mode(
        [&] {
            if (setup) setup();
            answer = input_number(prompt);
            after = text_cursor();
        },
        script);
}

// The screen that the console alone draws for these rows of text, each from
// column 1, after `setup`.
SimRun written(const std::vector<std::string>& rows, const std::function<void()>& setup = {}) {
    return run_in_graphics_mode([&] {
        if (setup) setup();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].empty()) continue;
            text_cursor() = TextCursor{static_cast<int>(i) + 1, 1};
            write_text(rows[i]);
        }
    });
}

::testing::AssertionResult same_screen(const SimRun& got, const SimRun& want) {
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (got.pixel(x, y) != want.pixel(x, y))
                return ::testing::AssertionFailure()
                       << "first difference at (" << x << ", " << y << "), text row " << y / 16 + 1 << ", column "
                       << x / 8 + 1 << ": " << got.pixel(x, y) << " instead of " << want.pixel(x, y);
    return ::testing::AssertionSuccess();
}

// --- accepted answers --------------------------------------------------------

struct Accepted {
    std::string script;  // keys, before the Enter
    std::string line;    // as logged
    float value;
};
std::ostream& operator<<(std::ostream& os, const Accepted& a) {
    std::string keys = a.script;
    for (char& c : keys)
        if (c == '\n') c = '/';
    return os << keys;
}

class AcceptedAnswer : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedAnswer, IsTheNumberAndEndsTheRow) {
    const Accepted& a = GetParam();
    SimRun r = ask(a.script + "\nkey Enter\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(answer, a.value);
    EXPECT_EQ(r.transcript, kPrompt + a.line + "\r\n");
    EXPECT_EQ(after.row, 2);
    EXPECT_EQ(after.column, 1);
    EXPECT_TRUE(same_screen(r, written({kPrompt + a.line})));
}

INSTANTIATE_TEST_SUITE_P(Values, AcceptedAnswer, ::testing::Values(
    Accepted{"type 5", "5", 5},
    Accepted{"key Space\ntype 5\nkey Space", " 5 ", 5},
    Accepted{"type 1 2", "1 2", 12},
    Accepted{"type -0.5", "-0.5", -0.5f},
    Accepted{"type 2.5E1", "2.5E1", 25},
    Accepted{"type 2.5d1", "2.5d1", 25},
    Accepted{"type &H1A", "&H1A", 26}, Accepted{"type &HFFFF", "&HFFFF", 65535},
    Accepted{"type &17", "&17", 15},
    Accepted{"type 7!", "7!", 7}, Accepted{"type 7#", "7#", 7},
    Accepted{"type 7%", "7%", 7}, Accepted{"type 40000&", "40000&", 40000},
    Accepted{"# empty", "", 0}));

// --- editing -------------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(Editing, AcceptedAnswer, ::testing::Values(
    Accepted{"type 123\nkey Esc", "", 0},
    Accepted{"type 19\nkey Home\ntype 2\nkey End", "29", 29},
    Accepted{"type 19\nkey Home\nkey Ins\ntype 2\nkey End", "219", 219},
    Accepted{"key Ins\ntype 19\nkey Home\ntype 2\nkey End", "29", 29},
    Accepted{"type 5\nkey Right\ntype 2", "5 2", 52},
    Accepted{"type 123\nkey Left\nkey Left\nkey Right\ntype 9", "129", 129},
    Accepted{"type 123\nkey Backspace", "12", 12},
    Accepted{"type 123\nkey Left\nkey Backspace\nkey End", "13", 13},
    Accepted{"type 123\nkey Home\nkey Backspace\nkey End", "23", 23},
    Accepted{"key Backspace\nkey Del\ntype 4", "4", 4},
    Accepted{"type 123\nkey Home\nkey Del\nkey End", "23", 23},
    Accepted{"type 123\nkey Del", "123", 123},
    Accepted{"type 123\nkey Home\nkey End\ntype 4", "1234", 1234},
    Accepted{"type 123\nkey Home\nkey Ins\nkey Del\ntype 9\nkey End", "923", 923},
    Accepted{"type 123\nkey Home\nkey Ins\nkey Right\ntype 9\nkey End", "193", 193},
    Accepted{"type 123\nkey Ins\nkey Left\ntype 9", "129", 129},
    Accepted{"type 12\nkey Ins\nkey Esc\ntype 34\nkey Home\ntype 5\nkey End", "54", 54},
    Accepted{"type 1\nkey Tab\nkey F1\nkey PgUp\ntype 2", "12", 12},
    Accepted{"type 12\nkey code 224 71\ntype 3\nkey code 224 79", "32", 32}));

TEST(NumberInput, UpAndDownBeepAndDoNothingElse) {
    SimRun r = ask("type 1\nkey Up\nkey Down\ntype 2\nkey Enter\n");
    EXPECT_EQ(answer, 12);
    EXPECT_EQ(r.transcript, kPrompt + "\a\a12\r\n");
    EXPECT_TRUE(same_screen(r, written({kPrompt + "12"})));
}

TEST(NumberInput, EnterPutsTheCursorBelowTheEditingPosition) {
    // With the position back on the first of two rows the line end leaves
    // the cursor on the answer's second row.
    SimRun r = ask("type 1" + std::string(43, ' ') + "2\nkey Home\nkey Enter\n");
    EXPECT_EQ(answer, 12);
    EXPECT_EQ(after.row, 2);
    EXPECT_EQ(after.column, 1);
}

TEST(NumberInput, RefusesThe256thCharacterWithABeep) {
    const std::string full = std::string(254, '0') + "7";
    // At the end, inserted at the start, and a blank from Right: each refused.
    // Overwriting inside a full line is fine.
    SimRun r = ask("type " + full + "\ntype 8\nkey Home\nkey Ins\ntype 9\nkey End\nkey Right\nkey Home\ntype 0\nkey End\nkey Enter\n");
    EXPECT_EQ(answer, 7);
    EXPECT_EQ(r.transcript, kPrompt + "\a\a\a" + full + "\r\n");
    // 36 + 255 characters fill rows 1 to 4; the end cell is in row 4.
    EXPECT_EQ(after.row, 5);
    const std::string all = kPrompt + full;
    EXPECT_TRUE(same_screen(r, written({all.substr(0, 80), all.substr(80, 80), all.substr(160, 80), all.substr(240)})));
}

// --- long lines ----------------------------------------------------------------

TEST(NumberInput, LongLineContinuesOnTheNextRowAndEditsAcrossIt) {
    // 45 characters after the prompt reach column 1 of row 2; inserting at the
    // start pushes the last one on, deleting pulls it back.
    const std::string line = "1" + std::string(43, ' ') + "2";
    SimRun r = ask("type " + line + "\nkey Home\nkey Ins\ntype 3\ntype 4\nkey Del\nkey End\nkey Enter\n");
    const std::string edited = "34" + std::string(43, ' ') + "2";
    EXPECT_EQ(answer, 342);
    EXPECT_EQ(r.transcript, kPrompt + edited + "\r\n");
    const std::string all = kPrompt + edited;
    EXPECT_TRUE(same_screen(r, written({all.substr(0, 80), all.substr(80)})));
    EXPECT_EQ(after.row, 3);
}

TEST(NumberInput, ShorterLineLeavesNoCharactersBehind) {
    SimRun r = ask("type 1" + std::string(60, ' ') + "2\nkey Esc\ntype 7\nkey Enter\n");
    EXPECT_EQ(answer, 7);
    EXPECT_TRUE(same_screen(r, written({kPrompt + "7"})));
}

void paint_and_go_to_row_29() {
    fill_rectangle(0, 100, 639, 140, 4);
    text_cursor() = TextCursor{29, 1};
}

TEST(NumberInput, LongLineOnTheLastRowScrollsTheWindow) {
    // The prompt on row 29: the answer's second row scrolls the window once,
    // the line end after Enter once more. The console writing the same text
    // does exactly the same.
    const std::string line = "5" + std::string(48, ' ') + "5";
    SimRun r = ask("type " + line + "\nkey Home\nkey Ins\ntype 1\nkey End\nkey Enter\n", paint_and_go_to_row_29);
    EXPECT_EQ(answer, 155);
    EXPECT_EQ(after.row, 29);
    SimRun want = written({}, [&] {
        paint_and_go_to_row_29();
        write_text(kPrompt + "1" + line);
        write_line_end();
    });
    EXPECT_TRUE(same_screen(r, want));
    EXPECT_EQ(r.pixel(0, 100 - 32), 4);  // the painting moved up two rows
}

// An answer of 43, 44 or 45 characters after the prompt, rejected, on a middle
// row and on the last row: the screen is what the console writes for the same
// text, so a 44th character in column 80 makes no row of its own.
struct RowEnd {
    int row;
    int length;
};
std::ostream& operator<<(std::ostream& os, const RowEnd& c) { return os << "row " << c.row << ", " << c.length; }

class AnswerAtTheRowEnd : public ::testing::TestWithParam<RowEnd> {};

TEST_P(AnswerAtTheRowEnd, EndsItsRowOnlyWithAFurtherCharacter) {
    const RowEnd& c = GetParam();
    const std::string typed(static_cast<std::size_t>(c.length), 'x');
    auto setup = [&] {
        fill_rectangle(0, 100, 639, 140, 4);
        text_cursor() = TextCursor{c.row, 1};
    };
    SimRun r = ask("type " + typed + "\nkey Enter\ntype 5\nkey Enter\n", setup);
    EXPECT_EQ(answer, 5);
    EXPECT_EQ(r.transcript, kPrompt + typed + "\r\n\r\nRedo from start\r\n" + kPrompt + "5\r\n");
    TextCursor want_after;
    SimRun want = written({}, [&] {
        setup();
        write_text(kPrompt + typed);
        write_line_end();
        write_line_end();
        write_text("Redo from start");
        write_line_end();
        write_text(kPrompt + "5");
        write_line_end();
        want_after = text_cursor();
    });
    EXPECT_TRUE(same_screen(r, want));
    EXPECT_EQ(after.row, want_after.row);
    EXPECT_EQ(after.row, c.row == 29 ? 29 : c.row + 4 + (c.length > 44 ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Lengths, AnswerAtTheRowEnd, ::testing::Values(
    RowEnd{10, 43}, RowEnd{10, 44}, RowEnd{10, 45}, RowEnd{29, 43}, RowEnd{29, 44}, RowEnd{29, 45}));

TEST(NumberInput, AnswerFillingItsRowLeavesTheCursorBelowThePrompt) {
    SimRun r = ask("type 5" + std::string(43, ' ') + "\nkey Enter\n");
    EXPECT_EQ(answer, 5);
    EXPECT_EQ(after.row, 2);
    EXPECT_EQ(after.column, 1);
    EXPECT_TRUE(same_screen(r, written({kPrompt + "5"})));
}

TEST(NumberInput, PromptEndingInColumn80StartsTheAnswerOnTheNextRow) {
    const std::string prompt(80, '=');
    SimRun r = ask("type 5\nkey Enter\n", {}, prompt);
    EXPECT_EQ(answer, 5);
    EXPECT_EQ(r.transcript, prompt + "5\r\n");
    EXPECT_TRUE(same_screen(r, written({prompt, "5"})));
    EXPECT_EQ(after.row, 3);
}

TEST(NumberInput, EmptyAnswerAfterAPromptEndingInColumn80TakesOneLineEnd) {
    const std::string prompt(80, '=');
    SimRun r = ask("key Enter\n", {}, prompt);
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(same_screen(r, written({prompt})));
    EXPECT_EQ(after.row, 2);
}

// --- rejected answers ------------------------------------------------------------

struct Rejected {
    std::string typed;
    std::string message;  // "" when the answer is simply not a number
};
std::ostream& operator<<(std::ostream& os, const Rejected& r) { return os << r.typed; }

class RejectedAnswer : public ::testing::TestWithParam<Rejected> {};

TEST_P(RejectedAnswer, IsAskedForAgainBelow) {
    const Rejected& c = GetParam();
    SimRun r = ask("type " + c.typed + "\nkey Enter\ntype 5\nkey Enter\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(answer, 5);
    std::vector<std::string> rows = {kPrompt + c.typed, ""};
    std::string transcript = kPrompt + c.typed + "\r\n";
    if (!c.message.empty()) {
        rows.push_back(c.message);
        transcript += "\r\n" + c.message;
    }
    rows.push_back("Redo from start");
    rows.push_back(kPrompt + "5");
    transcript += "\r\nRedo from start\r\n" + kPrompt + "5\r\n";
    EXPECT_EQ(r.transcript, transcript);
    EXPECT_TRUE(same_screen(r, written(rows)));
    // The prompt came back three rows below (four with a message).
    EXPECT_EQ(after.row, static_cast<int>(rows.size()) + 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, RejectedAnswer, ::testing::Values(
    Rejected{"5x", ""}, Rejected{"abc", ""}, Rejected{"3,5", ""}, Rejected{"5E", ""},
    Rejected{"1E39", "Overflow"}, Rejected{"&H1" + std::string(32, '0'), "Overflow"},
    Rejected{"40000%", "Type mismatch"}, Rejected{"1E39!", "Type mismatch"}));

TEST(NumberInput, AsksAsOftenAsNeeded) {
    SimRun r = ask("type x\nkey Enter\ntype 1E39\nkey Enter\ntype y\nkey Enter\ntype 8\nkey Enter\n");
    EXPECT_EQ(answer, 8);
    EXPECT_EQ(r.transcript, kPrompt + "x\r\n\r\nRedo from start\r\n" + kPrompt + "1E39\r\n\r\nOverflow\r\nRedo from start\r\n" +
                                kPrompt + "y\r\n\r\nRedo from start\r\n" + kPrompt + "8\r\n");
    EXPECT_EQ(after.row, 3 + 4 + 3 + 2);
}

// --- Ctrl+C and Ctrl+Break ---------------------------------------------------------

class BreakKey : public ::testing::TestWithParam<const char*> {};

TEST_P(BreakKey, EndsWithBreakRightAfterTheTypedText) {
    // The editing position is not at the end, the mode is insert: neither
    // matters, and no mark stays.
    SimRun r = ask(std::string("type 123\nkey Left\nkey Left\nkey Ins\nkey ") + GetParam() + "\nkey x\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(answer, -12345);  // never returned
    EXPECT_EQ(r.transcript, kPrompt + "123*Break*\r\nHit any key to return to system\r\n");
    EXPECT_TRUE(same_screen(r, written({kPrompt + "123*Break*", "Hit any key to return to system"})));
    EXPECT_EQ(r.pc->adapter().mode, machine::kTextMode);
}

TEST_P(BreakKey, WaitsForAKeyBeforeTheEnd) {
    SimRun r = ask(std::string("type 1\nkey ") + GetParam() + "\n");
    EXPECT_TRUE(r.script_ended);
}

INSTANTIATE_TEST_SUITE_P(Keys, BreakKey, ::testing::Values("Ctrl+C", "Ctrl+Break"));

TEST(NumberInput, BreakAfterAFullRowGoesOnTheNextRow) {
    const std::string line(44, ' ');  // up to column 80
    SimRun r = ask("type " + line + "\nkey Ctrl+C\nkey x\n");
    EXPECT_EQ(r.transcript, kPrompt + line + "*Break*\r\nHit any key to return to system\r\n");
    EXPECT_TRUE(same_screen(r, written({kPrompt, "*Break*", "Hit any key to return to system"})));
}

// --- the whole program -----------------------------------------------------------

TEST(NumberInput, UlpaSimLogsTheEditedLineOnceAndItsBeeps) {
    TempDir dir;
    Command c = run_sim_binary("script.txt",
                               "key s\npass\ntype 123\nkey Esc\ntype 19\nkey Home\nkey Ins\ntype 2\nkey Down\n"
                               "key Enter\npass\nkey Esc\npass\n");
    EXPECT_EQ(c.exit_code, 0);
    EXPECT_EQ(c.out, kPrompt + "\a219\r\n");
    EXPECT_NE(read_file("ulpa.bas").find("pistekoko = 219 \r\n"), std::string::npos);
}

}  // namespace
}  // namespace ulpa::test
