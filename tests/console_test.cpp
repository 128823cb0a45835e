// The text console over the graphics screen, and the key poll.
#include <gtest/gtest.h>


#include "runtime/console.h"
#include "runtime/pc.h"
#include "runtime/program.h"
#include "runtime/screen.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

using namespace runtime;

TEST(Console, CharacterReplacesTheWholeCell) {
    // Static so that the captureless lambda can write it and the test can still read it after the
    // run.
    static TextCursor after;
    SimRun r = run_in_graphics_mode([] {
        // Colour 4 lies under the cell beforehand, so the glyph's unlit pixels must be painted 0,
        // not left as they were.
        fill_rectangle(0, 0, 30, 30, 4);
        write_char('A');
        after = text_cursor();
    });
    const auto& glyph = machine::font_glyph('A');
    // Each glyph byte is one pixel row with its top bit leftmost: x = 0 tests 0x80, x = 7 tests
    // 0x01.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(r.pixel(x, y), glyph[static_cast<std::size_t>(y)] & (0x80 >> x) ? 15 : 0) << x << "," << y;
    EXPECT_EQ(r.pixel(8, 0), 4);  // the next cell is untouched
    EXPECT_EQ(after.row, 1);
    EXPECT_EQ(after.column, 2);
    EXPECT_EQ(r.transcript, "A");
}

TEST(Console, FontHasEveryCodePage437Glyph) {
    EXPECT_EQ(machine::font_glyph(0), machine::Glyph{});   // code 0 is blank
    EXPECT_EQ(machine::font_glyph(' '), machine::Glyph{});
    for (int c : {0x01, 0x41, 0x7F, 0x84, 0x94, 0xB0, 0xDB, 0xFE})
        EXPECT_NE(machine::font_glyph(static_cast<std::uint8_t>(c)), machine::Glyph{}) << c;
    EXPECT_NE(machine::font_glyph(0x84), machine::font_glyph('a'));  // ä has its dots
}

TEST(Console, EightyCharactersLeaveColumn81AndOneLineEnd) {
    static TextCursor mid, end;
    SimRun r = run_in_graphics_mode([] {
        // The 80th character leaves the wrap pending in column 81, so the line end that follows
        // moves down one row to 2, not two to 3.
        write_text(std::string(80, 'x'));
        mid = text_cursor();
        write_line_end();
        end = text_cursor();
    });
    EXPECT_EQ(mid.row, 1);
    EXPECT_EQ(mid.column, 81);
    EXPECT_EQ(end.row, 2);
    EXPECT_EQ(end.column, 1);
    EXPECT_EQ(r.transcript, std::string(80, 'x') + "\r\n");
}

TEST(Console, CharacterAfterColumn80WrapsFirst) {
    static TextCursor end;
    SimRun r = run_in_graphics_mode([] {
        // The 81st character carries out the pending wrap: it lands in row 2, column 1, and leaves
        // the cursor in column 2.
        write_text(std::string(81, 'y'));
        end = text_cursor();
    });
    EXPECT_EQ(end.row, 2);
    EXPECT_EQ(end.column, 2);
    int lit = 0;  // 'y' in row 2, column 1
    for (int y = 16; y < 32; ++y)
        for (int x = 0; x < 8; ++x) lit += r.pixel(x, y) == 15;
    EXPECT_GT(lit, 5);
    EXPECT_EQ(r.transcript, std::string(81, 'y'));  // the wrap is no line end of the stream
}

TEST(Console, LineEndOnRow29ScrollsPixelRows16To463) {
    SimRun r = run_in_graphics_mode([] {
        for (int y = 0; y < 480; ++y) fill_rectangle(0, y, 639, y, y % 16);
        text_cursor() = {29, 5};
        write_line_end();
    });
    for (int y = 0; y < 448; ++y) ASSERT_EQ(r.pixel(3, y), (y + 16) % 16) << y;
    // Text row 29 covers pixel rows 28 * 16 = 448 to 463, which the scroll leaves blank; row 30
    // begins at 464.
    for (int y = 448; y < 464; ++y) ASSERT_EQ(r.pixel(600, y), 0) << y;
    for (int y = 464; y < 480; ++y) ASSERT_EQ(r.pixel(600, y), y % 16) << y;  // row 30 stays
}

TEST(Console, PrintLineFittingRule) {
    struct Case {
        int column;
        std::size_t length;
        int row_after;  // the cursor's row after print_line, starting on row 3
    };
    // From column 41 there are 40 columns left: 40 characters fit and the line end gives row 4,
    // while 41 need one more row and give 5. Likewise 80 characters from column 1 fill row 3
    // exactly, with no empty row after it.
    for (Case c : {Case{1, 80, 4}, Case{1, 100, 5}, Case{41, 40, 4}, Case{41, 41, 5}}) {
        static Case now;
        static TextCursor after;
        // The static is one object for the whole loop, so it has to be assigned anew for each case
        // before the run reads it.
        now = c;
        SimRun r = run_in_graphics_mode([] {
            text_cursor() = {3, now.column};
            print_line(std::string(now.length, 'z'));
            after = text_cursor();
        });
        EXPECT_EQ(after.row, c.row_after) << c.column << " " << c.length;
        EXPECT_EQ(after.column, 1);
    }
}

TEST(Console, BellBeepsWithoutDrawing) {
    static TextCursor after;
    SimRun r = run_in_graphics_mode([] {
        write_char(7);
        after = text_cursor();
    });
    EXPECT_EQ(r.transcript, "\a");
    EXPECT_EQ(after.column, 1);
    EXPECT_EQ(r.pixel(3, 3), 0);
}

TEST(PollKey, KeyTexts) {
    struct Case {
        const char* key;  // a `key` script argument
        std::string text;
    };
    // Texts that begin with a zero byte are built with an explicit length of 2, since a plain
    // literal would end at that byte and compare as empty.
    const std::vector<Case> cases = {
        {"t", "t"},           {"T", "T"},
        {"Esc", "\x1b"},      {"Enter", "\r"},
        {"Ctrl+C", "\x03"},   {"Up", std::string("\0H", 2)},
        {"Ctrl+Z", "\x1a"},   {"Ctrl+Y", "\x19"},
        {"Ctrl+A", "\x01"},
        {"F1", std::string("\0;", 2)},
        {"code 224 72", std::string("\0H", 2)},     // the grey cursor block
        {"code 240 71", std::string("\0G", 2)},
        {"code 224 0", "\xe0"},                     // the letter alpha typed as a code
        {"Ctrl+Break", std::string("\0\0", 2)},
        {"\xc3\xa4", "\x84"},                       // ä
    };
    static std::vector<std::string> got;
    // The static outlives the test body, so a repeated run in the same process would otherwise
    // start with the old texts.
    got.clear();
    std::string script;
    for (const auto& c : cases) script += std::string("key ") + c.key + "\n";
    run_in_graphics_mode(
        [] {
            // The loop has no exit of its own: the run ends from within a call once the script is
            // used up, and what was gathered stays in the static.
            for (;;) {
                if (!pc().key_waiting()) machine::type_key(pc(), pc().wait_key());  // wait for the script's next key
                KeyText k = poll_key();
                // The size is passed along because a text may hold zero bytes, as Ctrl+Break's two
                // do.
                got.emplace_back(reinterpret_cast<const char*>(k.bytes), k.size);
            }
        },
        script);
    // Stops the test on a missing or extra key, so that the loop below cannot index past the end
    // of the gathered texts.
    ASSERT_EQ(got.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], cases[i].text) << cases[i].key;
}

TEST(PollKey, EmptyWhenNoKeyWaits) {
    static KeyText k;
    // No script is passed, so no key is typed and the poll must return at once with an empty text.
    run_in_graphics_mode([] { k = poll_key(); });
    EXPECT_EQ(k.size, 0);
    EXPECT_TRUE(k == "");
}

}  // namespace
}  // namespace ulpa::test
