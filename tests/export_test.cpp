// The picture export: ulpa.bas byte for byte, the prompt that never damages
// the picture, and every file failure with the old file kept whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/state.h"
#include "runtime/program.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

// The text holds 36 characters, its closing blank included.
// ThePromptStandsAtTheTopLeftAtEveryExport scans 36 columns of 8 pixels on the strength of that,
// so a change of wording has to be carried there too.
constexpr char kPrompt[] = "Pisteen koko ulpaa avatessa (1-10): ";

// --- the expected file, spelled out apart from the program's own code ------

// The colour code of every cell, row by row: 44 rows of 64.
using Codes = std::vector<std::vector<int>>;
// Code 0 is what an unpainted cell exports as. The grid covers the 640 by 440 pixels below the
// 40-pixel palette in cells of 10 by 10, so a click at (x, y) belongs to codes[(y - 40) / 10][x /
// 10]: (320, 255) is row 21, column 32.
Codes blank_codes() { return Codes(44, std::vector<int>(64, 0)); }

// Builds the whole file from literals and never calls the exporter, so a mistake there cannot also
// creep into the expectation. line2 is passed without its line end, but with the blank that
// follows the number, since the comparison is byte for byte.
std::string expected_program(const std::string& line2, const Codes& codes) {
    std::string s = "SCREEN 12\r\n" + line2 + "\r\n" +
                    "FOR y = 0 TO 43\r\n"
                    "  FOR x = 0 TO 63\r\n"
                    "    READ piste\r\n"
                    "    LINE (x * pistekoko, y * pistekoko)-((x + 1) * pistekoko - 1, (y + 1) * pistekoko - 1), "
                    "piste, BF\r\n"
                    "  NEXT x\r\n"
                    "NEXT y\r\n"
                    "\r\n";
    for (const auto& row : codes) {
        s += "DATA";
        // The first code follows DATA after a blank and the others after a comma, so there is no
        // comma at the end. Each code takes three characters with its separator, which makes a row
        // 4 + 64 * 3 = 196 characters long.
        const char* sep = " ";
        for (int v : row) {
            s += sep;
            // Both digits are always written: 7 gives 07 and 12 gives 12. This holds for values
            // from 0 to 99, well beyond the 16 colours.
            s += static_cast<char>('0' + v / 10);
            s += static_cast<char>('0' + v % 10);
            sep = ",";
        }
        s += "\r\n";
    }
    return s;
}

// Splits at CR LF and leaves the pair out of the returned lines. A lone CR or LF stays inside its
// line, where the callers' length checks would catch it.
std::vector<std::string> lines_of(const std::string& file) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The search resumes two characters past each match, so after the last line end start equals
    // the file's size. Anything left over after it is reported by the check below and is not
    // returned as a line.
    for (std::size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(file.substr(start, end - start));
    EXPECT_EQ(start, file.size()) << "the file does not end with CR LF";
    return lines;
}

// --- scripts --------------------------------------------------------------

// A key press in the event loop, then the answer at the prompt.
std::string export_with(const std::string& answer) {
    // The pass lets the loop take the S and open the prompt before the answer is typed. An empty
    // answer adds no type line, so Enter alone is pressed; LineTwoThroughTheEditor uses that for
    // its answer that comes out as 0.
    std::string s = "key s\npass\n";
    if (!answer.empty()) s += "type " + answer + "\n";
    return s + "key Enter\n";
}
// The first pass returns to the loop after an export, and the last one lets it take Esc. A script
// that ends in a failure or a break closes with a single key instead, for the "Hit any key"
// message.
constexpr char kEnd[] = "pass\nkey Esc\npass\n";

std::string paint(int colour, int x, int y) { return paint_at(colour, x, y); }

// Lists the current directory, which is the test's own while a TempDir is alive. Comparing the
// full list also catches a partly written or temporary file left beside ulpa.bas.
std::vector<std::string> names_here() { return names_in("."); }

// --- the file ---------------------------------------------------------------

TEST(Export, EmptyCanvasWithFiveIsTheWholeProgram) {
    TempDir dir;
    SimRun r = run_editor(export_with("5") + kEnd);
    ASSERT_EQ(r.exit_code, 0);
    const std::string file = read_file("ulpa.bas");
    // The nine lines before the data take 202 bytes with their line ends, and the 44 data lines
    // take 198 each: 202 + 44 * 198 = 8914. The disk space tests below are built on this number.
    EXPECT_EQ(file.size(), 8914u);
    EXPECT_EQ(file, expected_program("pistekoko = 5 ", blank_codes()));
    const auto lines = lines_of(file);
    // Nine lines of program, the last of them empty, and 44 of data make 53. Index 5 is the long
    // LINE statement and the data begins at index 9.
    ASSERT_EQ(lines.size(), 53u);
    EXPECT_EQ(lines[5].size(), 101u);
    for (std::size_t i = 9; i < 53; ++i) EXPECT_EQ(lines[i].size(), 196u) << "line " << i + 1;
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(r.transcript, std::string(kPrompt) + "5\r\n");
    EXPECT_EQ(names_here(), std::vector<std::string>{"ulpa.bas"});
}

TEST(Export, EveryKeyThatSaves) {
    for (const char* key : {"T", "t", "S", "s"}) {
        // A fresh directory for each key, so a key that saves nothing cannot pass on the file of
        // the key before it.
        TempDir dir;
        SimRun r = run_editor(std::string("key ") + key + "\npass\ntype 5\nkey Enter\n" + kEnd);
        EXPECT_EQ(r.exit_code, 0) << key;
        EXPECT_EQ(read_file("ulpa.bas"), expected_program("pistekoko = 5 ", blank_codes())) << key;
    }
}

TEST(Export, PaintedCellsAtTheFirstAndLastPositions) {
    TempDir dir;
    // The three clicks map to cells (0, 0), (63, 43) and (32, 21), so a swap of rows and columns
    // or a slip by one at either end of the data would show.
    SimRun r = run_editor(paint(7, 5, 45) + paint(12, 639, 479) + paint(12, 320, 255) + export_with("5") + kEnd);
    ASSERT_EQ(r.exit_code, 0);
    Codes codes = blank_codes();
    codes[0][0] = 7;
    codes[43][63] = 12;
    codes[21][32] = 12;
    const std::string file = read_file("ulpa.bas");
    EXPECT_EQ(file, expected_program("pistekoko = 5 ", codes));
    const auto lines = lines_of(file);
    EXPECT_EQ(lines[9].substr(0, 8), "DATA 07,");
    EXPECT_EQ(lines[52].substr(lines[52].size() - 3), ",12");
}

TEST(Export, EveryColourHasItsTwoDigitCode) {
    TempDir dir;
    std::string script;
    // Colour c goes to the cell in column c and row c, a few pixels inside it: colour 2 is painted
    // at (23, 63). Each of the first 16 rows thus holds its own code, and colour 0 leaves its cell
    // as blank as the rest.
    for (int c = 0; c < 16; ++c) script += paint(c, 10 * c + 3, 40 + 10 * c + 3);
    SimRun r = run_editor(script + "mouse 600 300\npass 2\n" + export_with("5") + kEnd);
    ASSERT_EQ(r.exit_code, 0);
    Codes codes = blank_codes();
    for (int c = 0; c < 16; ++c) codes[static_cast<std::size_t>(c)][static_cast<std::size_t>(c)] = c;
    EXPECT_EQ(read_file("ulpa.bas"), expected_program("pistekoko = 5 ", codes));
}

// A host that changes video memory at one mouse sample, the way nothing in the
// editor can: cells whose pixels are not all alike.
class PokingHost : public hosts::sim::SimHost {
public:
    using SimHost::SimHost;
    // The base class handles the event first and the pixels are stored after it. The && counts
    // mouse samples only, and the test for exactly 3 makes the change happen once, within the four
    // passes that the script grants before S is pressed.
    void input(machine::Machine& pc, machine::Need need) override {
        SimHost::input(pc, need);
        if (need == machine::Need::MouseSample && ++samples_ == 3) {
            // Cell (3, 2): its top-left pixel 14, the rest 0.
            pc.adapter().plot(30, 60, 14);
            // Cell (5, 7): colour 9 but its top-left pixel 0.
            for (int y = 110; y < 120; ++y)
                for (int x = 50; x < 60; ++x) pc.adapter().plot(x, y, x == 50 && y == 110 ? 0 : 9);
        }
    }

private:
    int samples_ = 0;
};

TEST(Export, ACellIsWrittenWithItsTopLeftPixel) {
    TempDir dir;
    std::istringstream script_input("mouse 400 300\npass 4\n" + export_with("5") + kEnd);
    // The host is built by hand here because run_editor takes a script and options but no host of
    // another class. The script stream is declared before the host and so outlives it.
    PokingHost host(script_input, {}, nullptr);
    machine::Machine pc(host, host.fitting());
    ASSERT_EQ(editor::run(pc, {}), 0);
    Codes codes = blank_codes();
    // Cell (3, 2) has a single lit pixel and still exports 14, while cell (5, 7) has 99 of its 100
    // pixels in colour 9 and exports 0. Taking the most frequent colour would get both wrong.
    codes[2][3] = 14;
    codes[7][5] = 0;
    EXPECT_EQ(read_file("ulpa.bas"), expected_program("pistekoko = 5 ", codes));
}

TEST(Export, TheArrowOnACellsTopLeftPixelIsNotWritten) {
    TempDir dir;
    // The arrow's tip (black) and its white body stand on the painted cell.
    SimRun r = run_editor(paint(12, 100, 100) + paint(14, 110, 100) + "mouse 100 100\npass 2\n" +
                          export_with("5") + kEnd);
    ASSERT_EQ(r.exit_code, 0);
    Codes codes = blank_codes();
    // The tip covers pixel (100, 100), the very one the export reads for column 10, row 6. Reading
    // the screen with the arrow still drawn would give 0 here instead of 12.
    codes[6][10] = 12;
    codes[6][11] = 14;
    EXPECT_EQ(read_file("ulpa.bas"), expected_program("pistekoko = 5 ", codes));
    // Afterwards the arrow is back where it was.
    EXPECT_EQ(r.pixel(100, 100), 0);
    EXPECT_EQ(r.pixel(101, 101), 15);
    EXPECT_EQ(r.pixel(109, 100), 12);  // transparent there
}

TEST(Export, AnOlderLongerFileIsReplacedWhole) {
    TempDir dir;
    // The old file has 20002 bytes against 8914 new ones. Overwriting in place without cutting the
    // length would leave a tail of x behind.
    put_file("ulpa.bas", std::string(20000, 'x') + "\r\n");
    SimRun r = run_editor(export_with("5") + kEnd);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file("ulpa.bas"), expected_program("pistekoko = 5 ", blank_codes()));
    EXPECT_EQ(names_here(), std::vector<std::string>{"ulpa.bas"});
}

TEST(Export, LineTwoThroughTheEditor) {
    struct Case {
        const char* answer;
        const char* line2;
    };
    // The number stands as BASIC prints it: a blank or a minus sign in front, a blank behind, no
    // zero before the point, and at most seven digits. So -0.5 becomes "-.5 " with the minus
    // directly after the equals sign, and 12345678 is rounded to 1.234568E+07.
    const Case cases[] = {
        {"5", "pistekoko = 5 "},
        {"10", "pistekoko = 10 "},
        {"2.5", "pistekoko = 2.5 "},
        {".1", "pistekoko = .1 "},
        {"-3", "pistekoko =-3 "},
        {"-0.5", "pistekoko =-.5 "},
        {"", "pistekoko = 0 "},
        {"-0", "pistekoko = 0 "},
        {"12345678", "pistekoko = 1.234568E+07 "},
        {"1e20", "pistekoko = 1E+20 "},
        {"0.00000001", "pistekoko = 1E-08 "},
        {"3.14159265", "pistekoko = 3.141593 "},
        {"&H1A", "pistekoko = 26 "},
        {"3.402823E+38", "pistekoko = 3.402823E+38 "},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SimRun r = run_editor(export_with(c.answer) + kEnd);
        ASSERT_EQ(r.exit_code, 0) << c.answer;
        const std::string file = read_file("ulpa.bas");
        EXPECT_EQ(file, expected_program(c.line2, blank_codes())) << "answer " << c.answer;
        EXPECT_EQ(file.size(), 8912u + std::string_view(c.line2).size() - 12) << "answer " << c.answer;
    }
}

// --- the picture stays as it was --------------------------------------------

// A picture with colour in the rows that prompts and answers pass over.
std::string busy_picture() {
    std::string s;
    // Four columns and seven rows give 28 painted cells, some at the right and bottom edges and
    // some in the rows where text is printed.
    const int xs[] = {0, 40, 290, 630};
    const int ys[] = {40, 50, 60, 90, 240, 460, 470};
    // The formula colour % 15 + 1 runs from 1 to 15 and never yields 0, so no painted cell looks
    // like the empty canvas. The first cell gets 2, the fourteenth 15 and the fifteenth 1.
    int colour = 1;
    for (int y : ys)
        for (int x : xs) s += paint(colour++ % 15 + 1, x + 5, y + 5);
    return s + "mouse 333 222\npass 2\n";
}

TEST(Export, ManyExportsWithRejectedAnswersLeaveEveryPixelAsItWas) {
    TempDir dir;
    // The first dump is taken before any prompt has appeared. The second comes after five exports
    // and a pass that puts the loop back in charge, so the two show the same moment of rest.
    std::string script = busy_picture() + "dump before.txt\n";
    // Five exports; the last asks again often enough to scroll the text window.
    for (int i = 0; i < 4; ++i) script += "key s\npass\ntype abc\nkey Enter\ntype 5x\nkey Enter\ntype 3,5\nkey Enter\ntype 5\nkey Enter\n";
    script += "key s\npass\n";
    for (int i = 0; i < 12; ++i) script += "type 1 2 3,4\nkey Enter\n";
    // 1E39 is beyond the largest single-precision number, about 3.4E38, so it draws the overflow
    // message and another prompt. The 5 after it ends the last export.
    script += "type 1E39\nkey Enter\ntype 5\nkey Enter\npass\ndump after.txt\nkey Esc\npass\n";
    SimRun r = run_editor(script);
    ASSERT_EQ(r.exit_code, 0);
    const std::string before = read_file("before.txt");
    // A dump has 480 lines of 640 characters, one for each pixel, and a line feed. Checking the
    // size also keeps two missing dumps from comparing as equal.
    ASSERT_EQ(before.size(), 480u * 641u);
    EXPECT_EQ(read_file("after.txt"), before);  // palette, strip, picture and arrow alike
    EXPECT_NE(r.transcript.find("Overflow\r\nRedo from start\r\n"), std::string::npos);

    // The file holds the picture as painted: the same as one export of it.
    const std::string file = read_file("ulpa.bas");
    // ulpa.bas has to be read before this line: the second directory becomes the current one, and
    // the file of the same name read below is the one written by the single export.
    TempDir clean;
    SimRun once = run_editor(busy_picture() + export_with("5") + kEnd);
    ASSERT_EQ(once.exit_code, 0);
    EXPECT_EQ(file, read_file("ulpa.bas"));
}

TEST(Export, ThePromptStandsAtTheTopLeftAtEveryExport) {
    TempDir dir;
    std::string script = paint(4, 5, 45);
    // Three complete exports come before the prompt that is dumped. If the cursor stayed where the
    // last one left it, the fourth prompt would stand lower down.
    for (int i = 0; i < 3; ++i) script += export_with("5");
    script += "key s\npass\ndump prompt.txt\ntype 5\nkey Enter\n";
    SimRun r = run_editor(script + kEnd);
    ASSERT_EQ(r.exit_code, 0);
    const std::string dump = read_file("prompt.txt");
    ASSERT_EQ(dump.size(), 480u * 641u);
    // The stride is 641 because of the line feed after each 640 pixels. The character found is the
    // colour as a hexadecimal digit, so white is 'f'.
    auto at = [&](int x, int y) { return dump[static_cast<std::size_t>(y) * 641 + static_cast<std::size_t>(x)]; };
    // The fourth prompt is in text row 1, columns 1..36, white on black: the
    // cells of the blanks and of the letters' gaps are black.
    int lit = 0;
    // Text row 1 covers pixel rows 0 to 15, and 36 columns of 8 pixels reach x = 287. The count of
    // lit pixels guards against a blank strip, which would pass the check for black or white on
    // its own.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 36 * 8; ++x) {
            EXPECT_TRUE(at(x, y) == '0' || at(x, y) == 'f') << x << "," << y;
            lit += at(x, y) == 'f';
        }
    EXPECT_GT(lit, 300);
    // Below it the palette and the picture are untouched.
    EXPECT_EQ(at(5, 20), '0');   // swatch 0
    // Swatches are 40 pixels wide, so swatch 7 covers x from 280 to 319. The prompt ends inside
    // it, and x = 300 lies clear of the text.
    EXPECT_EQ(at(300, 20), '7');  // swatch 7, right of the prompt
    EXPECT_EQ(at(5, 45), '4');
    for (int y = 32; y < 40; ++y) EXPECT_EQ(at(45, y), '1');
    const std::string file = read_file("ulpa.bas");
    Codes codes = blank_codes();
    codes[0][0] = 4;
    EXPECT_EQ(file, expected_program("pistekoko = 5 ", codes));
}

// A host that keeps every ulpa.bas that a close has finished.
class RecordingHost : public hosts::sim::SimHost {
public:
    using SimHost::SimHost;
    // The file is read after the base class has closed it, and only if that succeeded. Each export
    // replaces the one before, so reading ulpa.bas once at the end would show the fourth alone.
    int file_close(int handle) override {
        int code = SimHost::file_close(handle);
        if (code == 0) files.push_back(read_file("ulpa.bas"));
        return code;
    }
    std::vector<std::string> files;
};

TEST(Export, RepeatedExportsWriteTheSameFile) {
    TempDir dir;
    std::string script = paint(9, 200, 200) + paint(3, 10, 40 + 1);
    for (int i = 0; i < 4; ++i) script += export_with("5");
    std::istringstream script_input(script + kEnd);
    RecordingHost host(script_input, {}, nullptr);
    machine::Machine pc(host, host.fitting());
    ASSERT_EQ(editor::run(pc, {}), 0);
    ASSERT_EQ(host.files.size(), 4u);
    Codes codes = blank_codes();
    codes[16][20] = 9;
    codes[0][1] = 3;
    for (const std::string& f : host.files) EXPECT_EQ(f, expected_program("pistekoko = 5 ", codes));
}

TEST(Export, BreakAtThePromptWritesNothing) {
    TempDir dir;
    put_file("ulpa.bas", "old\r\n");
    // Ctrl+C comes after two typed digits, so the break has to discard a started answer. The x
    // serves the message that waits for a key; unlike a file failure, this way out ends with exit
    // code 0.
    SimRun r = run_editor("key s\npass\ntype 12\nkey Ctrl+C\nkey x\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.transcript, std::string(kPrompt) + "12*Break*\r\nHit any key to return to system\r\n");
    EXPECT_EQ(read_file("ulpa.bas"), "old\r\n");
    EXPECT_EQ(names_here(), std::vector<std::string>{"ulpa.bas"});
}

// --- at the edges of the screen ----------------------------------------------

TEST(Export, AtTheScreenEdgesAndAMoveAfterwards) {
    struct Case {
        int x, y;
    };
    // The points are the bottom right corner, places close to it, the right edge and the bottom
    // edge, where part of the arrow falls off the screen. The picture under it must be saved and
    // put back with the same clipping.
    for (Case c : {Case{639, 479}, Case{635, 470}, Case{639, 100}, Case{300, 479}, Case{630, 464}}) {
        TempDir dir;
        const std::string at = std::to_string(c.x) + " " + std::to_string(c.y);
        // The cell under the mouse is painted, so the arrow differs from it.
        SimRun r = run_editor(paint(12, c.x, c.y) + "dump before.txt\n" + export_with("5") +
                              "pass\ndump after.txt\nmouse 300 200\npass 2\nmouse " + at + " 1\npass 2\nmouse " + at +
                              " 2\npass 2\nmouse 200 300\npass 2\n" + kEnd);
        ASSERT_EQ(r.exit_code, 0) << at;
        // The before dump is taken with the arrow resting on the painted cell, so equality means
        // that the export put back both the cell and the arrow over it.
        EXPECT_EQ(read_file("after.txt"), read_file("before.txt")) << at;
        // The arrow has left; the painted cell is whole again.
        for (int y = c.y / 10 * 10; y < c.y / 10 * 10 + 10; ++y)
            for (int x = c.x / 10 * 10; x < c.x / 10 * 10 + 10; ++x) ASSERT_EQ(r.pixel(x, y), 12) << at;
        Codes codes = blank_codes();
        // The file was written before the later moves and clicks, so it shows the single painted
        // cell. For (630, 464) that is row 42, column 63.
        codes[static_cast<std::size_t>((c.y - 40) / 10)][static_cast<std::size_t>(c.x / 10)] = 12;
        EXPECT_EQ(read_file("ulpa.bas"), expected_program("pistekoko = 5 ", codes)) << at;
    }
}

// --- failures ---------------------------------------------------------------

std::string report(const std::string& message) { return "\r\n" + message + " in line 0 of module ULPA     at address "; }

// One row of a failure table: what labels the assertions when the row fails, options sets up the
// simulated disk, and message is the error text expected in the transcript.
struct Failing {
    const char* what;
    hosts::sim::Options options;
    const char* message;
};

// An empty optional leaves that step working, so a row such as fails({}, 29, {}) makes only the
// write fail, with code 29.
hosts::sim::Options fails(std::optional<int> create, std::optional<int> write, std::optional<int> close) {
    hosts::sim::Options o;
    o.fail_create = create;
    o.fail_write = write;
    o.fail_close = close;
    return o;
}

hosts::sim::Options disk_free(unsigned long long bytes) {
    hosts::sim::Options o;
    o.disk_free = bytes;
    return o;
}

// Expects that 5 was answered at the first prompt and that the script ends with a key for the
// closing message. The address varies, so its nine characters are skipped and the text on both
// sides is compared exactly.
void expect_failure(const SimRun& r, const std::string& message, const std::string& what) {
    EXPECT_EQ(r.exit_code, 255) << what;
    const std::string head = std::string(kPrompt) + "5\r\n" + report(message);
    EXPECT_EQ(r.transcript.substr(0, head.size()), head) << what;
    const std::string tail = "\r\n\r\nHit any key to return to system\r\n";
    // Without this check the substr below would throw on a transcript that is too short. An ASSERT
    // here leaves only this helper, and the calling test goes on with its own checks of the
    // directory.
    ASSERT_GE(r.transcript.size(), head.size() + 9 + tail.size()) << what;
    EXPECT_EQ(r.transcript.substr(head.size() + 9), tail) << what;  // after the address "XXXX:XXXX"
    EXPECT_EQ(r.pc->adapter().mode, machine::kTextMode) << what;
}

TEST(ExportFailure, EveryRowOfTheTable) {
    // Different codes may share a message, and a code may read differently by step: 2 and 18 on
    // create both give "Too many files". The last row offers 8913 bytes, one short of the file's
    // size.
    const Failing cases[] = {
        {"create 3", fails(3, {}, {}), "Path not found"},
        {"create 4", fails(4, {}, {}), "Too many files"},
        {"create 5", fails(5, {}, {}), "Path/File access error"},
        {"create 15", fails(15, {}, {}), "Device unavailable"},
        {"create 19", fails(19, {}, {}), "Permission denied"},
        {"create 20", fails(20, {}, {}), "Device unavailable"},
        {"create 21", fails(21, {}, {}), "Disk not ready"},
        {"create 23", fails(23, {}, {}), "Device I/O error"},
        {"create 26", fails(26, {}, {}), "Disk-media error"},
        {"create 29", fails(29, {}, {}), "Device fault"},
        {"create 31", fails(31, {}, {}), "Device I/O error"},
        {"create 32", fails(32, {}, {}), "Permission denied"},
        {"create 33", fails(33, {}, {}), "Permission denied"},
        {"create 2", fails(2, {}, {}), "Too many files"},
        {"create 18", fails(18, {}, {}), "Too many files"},
        {"write 5", fails({}, 5, {}), "Path/File access error"},
        {"write 6", fails({}, 6, {}), "Path/File access error"},
        {"write 19", fails({}, 19, {}), "Permission denied"},
        {"write 21", fails({}, 21, {}), "Disk not ready"},
        {"write 29", fails({}, 29, {}), "Device fault"},
        {"write 32", fails({}, 32, {}), "Permission denied"},
        {"write 33", fails({}, 33, {}), "Permission denied"},
        {"write 27", fails({}, 27, {}), "Device I/O error"},
        {"write 39", fails({}, 39, {}), "Disk full"},
        {"close 5", fails({}, {}, 5), "Path/File access error"},
        {"close 15", fails({}, {}, 15), "Device unavailable"},
        {"close 26", fails({}, {}, 26), "Disk-media error"},
        {"close 33", fails({}, {}, 33), "Permission denied"},
        {"close 30", fails({}, {}, 30), "Device I/O error"},
        {"disk free 0", disk_free(0), "Disk full"},
        {"disk free 100", disk_free(100), "Disk full"},
        {"disk free 8913", disk_free(8913), "Disk full"},
    };
    for (const Failing& c : cases) {
        TempDir dir;
        put_file("ulpa.bas", "the last good picture\r\n");
        // The painted cell is for a picture that differs from the blank one, and the old file's
        // text resembles neither, so any byte of the new export in ulpa.bas would be noticed.
        SimRun r = run_editor(paint(5, 100, 100) + export_with("5") + "key x\n", c.options);
        expect_failure(r, c.message, c.what);
        EXPECT_EQ(read_file("ulpa.bas"), "the last good picture\r\n") << c.what;
        EXPECT_EQ(names_here(), std::vector<std::string>{"ulpa.bas"}) << c.what;
    }
}

TEST(ExportFailure, WithoutAnOldFileNothingIsLeft) {
    for (const Failing& c : {Failing{"write 29", fails({}, 29, {}), "Device fault"},
                             Failing{"close 21", fails({}, {}, 21), "Disk not ready"},
                             Failing{"disk free 5000", disk_free(5000), "Disk full"}}) {
        TempDir dir;
        SimRun r = run_editor(export_with("5") + "key x\n", c.options);
        expect_failure(r, c.message, c.what);
        // With no old file to fall back on, the directory must end up empty: a write, a close or a
        // full disk that fails midway may not leave part of the new file under any name.
        EXPECT_TRUE(names_here().empty()) << c.what;
    }
}

TEST(ExportFailure, ExactlyEnoughRoomIsEnough) {
    TempDir dir;
    // The counterpart of the row with 8913 bytes in the table above: together they fix the limit
    // at exactly the file's 8914 bytes.
    SimRun r = run_editor(export_with("5") + kEnd, disk_free(8914));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file("ulpa.bas").size(), 8914u);
}

TEST(ExportFailure, ADiskFillingUpKeepsTheFirstExport) {
    TempDir dir;
    // The first export takes 8914 of the 10000 bytes and leaves 1086, too few for the second. The
    // cell painted in between must therefore be absent from the file that remains.
    SimRun r = run_editor(paint(2, 50, 50) + export_with("5") + paint(3, 60, 60) + export_with("5") + "key x\n",
                          disk_free(10000));
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_NE(r.transcript.find(report("Disk full")), std::string::npos);
    Codes codes = blank_codes();
    codes[1][5] = 2;
    EXPECT_EQ(read_file("ulpa.bas"), expected_program("pistekoko = 5 ", codes));
    EXPECT_EQ(names_here(), std::vector<std::string>{"ulpa.bas"});
}

TEST(ExportFailure, AReadOnlyFileStaysAsItWas) {
    TempDir dir;
    put_file("ulpa.bas", "read-only picture\r\n");
    ASSERT_EQ(::chmod("ulpa.bas", 0444), 0);
    SimRun r = run_editor(export_with("5") + "key x\n");
    expect_failure(r, "Path/File access error", "read-only");
    EXPECT_EQ(read_file("ulpa.bas"), "read-only picture\r\n");
    struct stat st {};
    ASSERT_EQ(::stat("ulpa.bas", &st), 0);
    // The mode is checked as well as the text. On POSIX a rename over a read-only file needs only
    // a writable directory, so a replacement made that way would succeed and could leave a file
    // with other permissions.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(names_here(), std::vector<std::string>{"ulpa.bas"});
}

TEST(ExportFailure, ADirectoryOfThatName) {
    TempDir dir;
    std::filesystem::create_directory("ulpa.bas");
    SimRun r = run_editor(export_with("5") + "key x\n");
    expect_failure(r, "Path/File access error", "directory");
    // The directory must survive as it was, neither replaced by a file nor given one inside it.
    EXPECT_TRUE(std::filesystem::is_directory("ulpa.bas"));
    EXPECT_TRUE(std::filesystem::is_empty("ulpa.bas"));
    EXPECT_EQ(names_here(), std::vector<std::string>{"ulpa.bas"});
}

// --- through the real binary ----------------------------------------------------

std::vector<std::string> names_but_script() {
    // The script given to run_sim_binary lies in the same directory as script.txt, so it is taken
    // out before the list is compared.
    auto names = names_here();
    names.erase(std::remove(names.begin(), names.end(), "script.txt"), names.end());
    return names;
}

TEST(ExportSim, EmptyCanvasWithFive) {
    TempDir dir;
    // 9000 bytes are 86 more than the export has, so remains of the old file would show at the
    // end.
    put_file("ulpa.bas", std::string(9000, '#'));
    Command c = run_sim_binary("script.txt", export_with("5") + kEnd);
    EXPECT_EQ(c.exit_code, 0);
    EXPECT_EQ(c.out, std::string(kPrompt) + "5\r\n");
    EXPECT_EQ(read_file("ulpa.bas"), expected_program("pistekoko = 5 ", blank_codes()));
    EXPECT_EQ(names_but_script(), std::vector<std::string>{"ulpa.bas"});
}

TEST(ExportSim, FailuresEndWith255AndKeepTheOldFile) {
    struct Case {
        const char* options;
        const char* message;
    };
    for (Case c : {Case{"--dos-fail write:29", "Device fault"}, Case{"--dos-fail create:3", "Path not found"},
                   Case{"--dos-fail close:32", "Permission denied"}, Case{"--disk-free 4000", "Disk full"},
                   Case{"--disk-free=0", "Disk full"}}) {
        TempDir dir;
        put_file("ulpa.bas", "old\r\n");
        Command r = run_sim_binary(std::string(c.options) + " script.txt", export_with("-.5") + "key x\n");
        EXPECT_EQ(r.exit_code, 255) << c.options;
        // The 5 counts the echoed answer "-.5" and its CR LF. The comparison stops where the
        // address begins, because that part is not fixed.
        EXPECT_EQ(r.out.substr(0, std::string(kPrompt).size() + 5 + report(c.message).size()),
                  std::string(kPrompt) + "-.5\r\n" + report(c.message))
            << c.options;
        EXPECT_EQ(r.err, "") << c.options;
        EXPECT_EQ(read_file("ulpa.bas"), "old\r\n") << c.options;
        EXPECT_EQ(names_but_script(), std::vector<std::string>{"ulpa.bas"}) << c.options;
    }
}

TEST(ExportSim, ReadOnlyFile) {
    TempDir dir;
    put_file("ulpa.bas", "old\r\n");
    ASSERT_EQ(::chmod("ulpa.bas", 0400), 0);
    Command r = run_sim_binary("script.txt", export_with("5") + "key x\n");
    EXPECT_EQ(r.exit_code, 255);
    // Only the message is looked for here; the full form of the transcript is checked by
    // expect_failure for the same case run inside the test process.
    EXPECT_NE(r.out.find(report("Path/File access error")), std::string::npos);
    EXPECT_EQ(read_file("ulpa.bas"), "old\r\n");
    EXPECT_EQ(names_but_script(), std::vector<std::string>{"ulpa.bas"});
}

}  // namespace
}  // namespace ulpa::test
