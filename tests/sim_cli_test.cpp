// ulpa-sim as a user runs it: options, exit codes, the transcript on standard
// output, messages naming the script line.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/harness.h"
#include "ulpa_version.h"

namespace ulpa::test {
namespace {

// Looks for three fragments only, so the rest of the help text can be reworded without touching
// this test.
TEST(SimCli, HelpGoesToStandardOutput) {
    TempDir dir;
    Command c = run_sim_binary("--help", "");
    EXPECT_EQ(c.exit_code, 0);
    EXPECT_NE(c.out.find("Usage: ulpa-sim [OPTIONS] SCRIPT"), std::string::npos);
    EXPECT_NE(c.out.find("--dos-fail"), std::string::npos);
    EXPECT_NE(c.out.find("--version"), std::string::npos);
}

TEST(SimCli, VersionIsTheProjectVersionAndLicence) {
    TempDir dir;
    // Also when a script is named: the version is all that is done.
    for (const char* args : {"--version", "--version script.txt"}) {
        Command c = run_sim_binary(args, "key Esc\npass\n");
        EXPECT_EQ(c.exit_code, 0) << args;
        // The whole output is compared, so anything the script caused to be printed as well would
        // fail here.
        EXPECT_EQ(c.out, std::string("ulpa-sim ") + ULPA_VERSION + "\n" + std::string(kLicenceLines)) << args;
        EXPECT_EQ(c.err, "") << args;
    }
    // With an empty version string the comparison above could still hold, as both sides would lack
    // it; this rules that out.
    EXPECT_STRNE(ULPA_VERSION, "");
}

TEST(SimCli, NoMouseTranscriptAndFinalDump) {
    TempDir dir;
    Command c = run_sim_binary("--no-mouse --final-dump f.txt script.txt", "");
    EXPECT_EQ(c.exit_code, 0);
    // The transcript keeps the program's own single-byte characters, \x84 and \x94, and its CR LF;
    // it is not turned into UTF-8. Each hex escape in the literal ends where it should because a
    // space and a 'y' are not hex digits.
    EXPECT_EQ(c.out, "Hiirt\x84 ei l\x94ytynyt!\r\n");
    EXPECT_EQ(c.err, "");
    std::string dump = read_file("f.txt");
    // A dump is one character per pixel and a newline per row: 480 rows of 640 + 1 bytes, 307,680
    // in all. Asserted, not expected, because the loops below index up to the last byte.
    ASSERT_EQ(dump.size(), 480u * 641u);
    int lit = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            char p = dump[static_cast<std::size_t>(y) * 641 + static_cast<std::size_t>(x)];
            if (p != '0') {
                ++lit;
                EXPECT_EQ(p, 'f');
                // The message is 19 characters long, which at 8 pixels each is 152 columns, on one
                // text row of 16 lines. A lit pixel outside that box means something else was
                // drawn.
                EXPECT_TRUE(x < 152 && y < 16) << x << "," << y;
            }
        }
    // The loop judges lit pixels only, so a blank screen would pass it; this count makes sure the
    // message is there.
    EXPECT_GT(lit, 100);
    for (int y = 0; y < 480; ++y) EXPECT_EQ(dump[static_cast<std::size_t>(y) * 641 + 640], '\n');
}

TEST(SimCli, NoVgaReportWaitsForAKeyThenExits255) {
    TempDir dir;
    Command c = run_sim_binary("--no-vga script.txt", "key Space\n");
    // The key in the script answers the "Hit any key" prompt that ends the expected output.
    EXPECT_EQ(c.exit_code, 255);
    EXPECT_EQ(c.out,
              "\r\nIllegal function call in line 0 of module ULPA     at address 0F4B:2A1C\r\n"
              "\r\nHit any key to return to system\r\n");
}

TEST(SimCli, ScriptFromStandardInput) {
    TempDir dir;
    // The shell feeds script.txt in through the redirection; the simulator itself is given only
    // "-".
    Command c = run_sim_binary("- < script.txt", "key Esc\npass\n");
    EXPECT_EQ(c.exit_code, 0);
}

TEST(SimCli, ScriptErrorsNameTheScriptAndShowItsBytesPrintably) {
    struct Case {
        std::string script;
        std::string err;  // after "ulpa-sim: script.txt: "
    };
    // The second script needs its length of 11 spelled out, since a plain literal would end at the
    // NUL. The cases also set what counts as printable: a valid letter such as \xc3\xa4 is shown
    // as it is, while control bytes, invalid UTF-8, a byte order mark and a zero width space are
    // escaped byte by byte.
    const Case cases[] = {
        {"pass\n\xef\xbb\xbfmouse 1 2\n", "line 2: unknown command '\\xef\\xbb\\xbfmouse'"},
        {std::string("mo\0use 1 2\n", 11), "line 1: unknown command 'mo\\x00use'"},
        {"key \x1b[A\n", "line 1: key: unknown key name '\\x1b[A'"},
        {"key \xff\xfe\n", "line 1: key: unknown key name '\\xff\\xfe'"},
        {"k\\x41y a\n", "line 1: unknown command 'k\\\\x41y'"},  // a backslash is doubled: no escape is ambiguous
        {"key \xc3\xa4\xe2\x80\x8b\n", "line 1: key: unknown key name '\xc3\xa4\\xe2\\x80\\x8b'"},  // a zero width space
        {"type " + std::string(70000, 'a') + "\n", "line 1: a line longer than 65536 bytes"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Command r = run_sim_binary("script.txt", c.script);
        EXPECT_EQ(r.exit_code, 2) << c.err;
        EXPECT_EQ(r.err, "ulpa-sim: script.txt: " + c.err + "\n");
        EXPECT_EQ(r.out, "");  // a script file is checked before the program starts
    }
}

TEST(SimCli, AScriptFromAPipeIsReadAsItComes) {
    TempDir dir;
    // The rest of the script comes only once the dump has been written, which
    // a simulator that read the whole script first would wait for in vain.
    Command r = run_command(
        "( printf 'pass 2\\ndump a.txt\\n'; i=0; while [ ! -s a.txt ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done;"
        " [ -s a.txt ] && printf 'key Esc\\npass\\n' ) | " +
        std::string(ULPA_SIM_BINARY) + " -");
    // A pipeline's exit code is that of its last command, here the simulator. The wait gives up
    // after 600 rounds of 0.1 s, about a minute; the closing lines are then not sent, and the
    // script runs out instead of the test hanging.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file("a.txt").size(), 480u * 641u);
    // A bad line is met while the program runs: what came before it has run.
    Command bad = run_sim_binary("- < script.txt", "pass 2\ndump b.txt\nbogus\n");
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_EQ(bad.err, "ulpa-sim: <stdin>: line 3: unknown command 'bogus'\n");
    EXPECT_TRUE(std::filesystem::exists("b.txt"));
}

TEST(SimCli, ScriptRunningOutIsExit3) {
    TempDir dir;
    // Nothing here ends the program, so it is still running when the script has no more lines.
    Command c = run_sim_binary("script.txt", "mouse 10 10\npass 4\n");
    EXPECT_EQ(c.exit_code, 3);
    EXPECT_NE(c.err.find("ran out"), std::string::npos);
}

TEST(SimCli, ShotIsAPngOfTheScreen) {
    TempDir dir;
    Command c = run_sim_binary("script.txt", "pass 2\nshot a.png\nkey Esc\npass\n");
    EXPECT_EQ(c.exit_code, 0);
    std::string png = read_file("a.png");
    // Covers the reads up to png[23]: 8 bytes of signature, 8 of chunk length and type, then 4
    // each for width and height.
    ASSERT_GT(png.size(), 24u);
    // Starts at 1 because the signature's first byte is not a letter.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // IHDR: width 640, height 480.
    EXPECT_EQ(static_cast<unsigned char>(png[18]), 640 >> 8);
    // The sizes are big-endian: 640 is 2 * 256 + 128, and 480 is 1 * 256 + 224. The casts matter
    // for the low bytes, which are above 127 and would compare as negative where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(png[19]), 640 & 255);
    EXPECT_EQ(static_cast<unsigned char>(png[22]), 480 >> 8);
    EXPECT_EQ(static_cast<unsigned char>(png[23]), 480 & 255);
}

struct BadScript {
    const char* script;
    // Counted from 1, with blank and comment lines included, as the case that expects 3 shows.
    int line;
};

class SimBadScript : public testing::TestWithParam<BadScript> {};

TEST_P(SimBadScript, ExitsTwoNamingTheLine) {
    TempDir dir;
    const BadScript b = GetParam();
    Command c = run_sim_binary("script.txt", b.script);
    EXPECT_EQ(c.exit_code, 2);
    EXPECT_NE(c.err.find("line " + std::to_string(b.line) + ":"), std::string::npos) << c.err;
    EXPECT_EQ(c.out, "");  // the program never started
}

INSTANTIATE_TEST_SUITE_P(Cases, SimBadScript,
                         testing::Values(BadScript{"jump 1 2\n", 1},
                                         BadScript{"# comment\n\nmouse 1\n", 3},
                                         BadScript{"mouse 1 2 3 4\n", 1},
                                         BadScript{"mouse a 2\n", 1},
                                         BadScript{"pass\npass -1\n", 2},
                                         BadScript{"pass 1 2\n", 1},
                                         BadScript{"pass 1000000\npass 1000001\n", 2},  // the bound is a line's
                                         BadScript{"pass 4294967296\n", 1},
                                         BadScript{"key\n", 1},
                                         BadScript{"key Foo\n", 1},
                                         BadScript{"key code 300 1\n", 1},
                                         BadScript{"shot\n", 1},
                                         BadScript{"pass\ndump a b\n", 2},
                                         BadScript{"type \xe2\x82\xac\n", 1}));  // the euro sign is not in the page

struct BadArgs {
    const char* args;
};

class SimBadCommandLine : public testing::TestWithParam<BadArgs> {};

TEST_P(SimBadCommandLine, ExitsTwo) {
    TempDir dir;
    // The script is a valid one, so the exit code can only come from the arguments.
    Command c = run_sim_binary(GetParam().args, "key Esc\npass\n");
    EXPECT_EQ(c.exit_code, 2) << GetParam().args;
    EXPECT_NE(c.err, "");
}

// Repeating --dos-fail is refused here because both name the same call, write; different calls may
// be combined, as DosOptionsAreAcceptedOncePerCall shows.
INSTANTIATE_TEST_SUITE_P(Cases, SimBadCommandLine,
                         testing::Values(BadArgs{""}, BadArgs{"--bogus script.txt"}, BadArgs{"script.txt other.txt"},
                                         BadArgs{"--disk-free script.txt"}, BadArgs{"--disk-free -5 script.txt"},
                                         BadArgs{"--dos-fail open:5 script.txt"},
                                         BadArgs{"--dos-fail write:x script.txt"},
                                         BadArgs{"--dos-fail write:5 --dos-fail write:6 script.txt"},
                                         BadArgs{"missing.txt"}, BadArgs{"--open script.txt"},
                                         BadArgs{"--open= script.txt"},
                                         BadArgs{"--open a.bas --open b.bas script.txt"},
                                         BadArgs{"--undo=yes script.txt"}));

// The one session with and without --undo: with it, Ctrl+Z takes the stroke
// off before the save; without it, the key does nothing.
TEST(SimCli, UndoTakesTheStrokeOffOnlyWithTheOption) {
    TempDir dir;
    const std::string script = paint_at(4, 105, 105) + "key Ctrl+Z\npass\nkey s\npass\ntype 5\nkey Enter\npass\nkey Esc\npass\n";
    ASSERT_EQ(run_sim_binary("--undo --final-dump undone.txt script.txt", script).exit_code, 0);
    // Each run saves to the same ulpa.bas, so the file has to be read before the next run replaces
    // it.
    const std::string undone = read_file("ulpa.bas");
    ASSERT_EQ(run_sim_binary("--final-dump kept.txt script.txt", script).exit_code, 0);
    const std::string kept = read_file("ulpa.bas");
    // The third run paints nothing and gives the reference: the undone picture must equal it byte
    // for byte.
    ASSERT_EQ(run_sim_binary("--final-dump blank.txt script.txt", "key s\npass\ntype 5\nkey Enter\npass\nkey Esc\npass\n").exit_code, 0);
    EXPECT_EQ(undone, read_file("ulpa.bas"));
    // Guards against a stroke that never reached the picture, with which the comparison above
    // would hold without any undo.
    EXPECT_NE(kept, undone);
    // Row 105, column 108, at 641 bytes a row: index 67,413. The character is returned by value,
    // as the string it comes from is a temporary.
    const auto px = [](const char* dump) { return read_file(dump)[105 * 641 + 108]; };
    EXPECT_EQ(px("undone.txt"), '0');
    EXPECT_EQ(px("kept.txt"), '4');
}

TEST(SimCli, DosOptionsAreAcceptedOncePerCall) {
    TempDir dir;
    Command c = run_sim_binary("--dos-fail create:5 --dos-fail write:19 --dos-fail close:29 --disk-free 100 script.txt",
                               "key Esc\npass\n");
    EXPECT_EQ(c.exit_code, 0);
}

// Scripts that cannot be read end with exit code 2 and a message naming the
// script, never an abort, a "ran out" or a read without end.
TEST(SimCli, ScriptsThatCannotBeReadNameTheScript) {
    TempDir dir;
    std::filesystem::create_directory("folder");
    const std::string sim = std::string(ULPA_SIM_BINARY);
    // A line that never ends, from a pipe: reported at its 65,537th byte.
    const std::string endless = "yes x | tr -d '\\n' | timeout 60 " + sim + " -";
    struct Case {
        std::string command;
        std::string message;
    };
    // timeout passes on the simulator's own exit code but gives 124 when it has to stop it, so a
    // read without end shows up as a wrong code. A folder can be opened for reading and fails only
    // at the read, hence "cannot read" with the system's reason.
    const Case cases[] = {
        {sim + " folder", "ulpa-sim: folder: cannot read the script: Is a directory\n"},
        {sim + " - < folder", "ulpa-sim: <stdin>: cannot read the script: Is a directory\n"},
        {sim + " /proc/self/mem", "ulpa-sim: /proc/self/mem: cannot read the script: Input/output error\n"},
        {"timeout 60 " + sim + " /dev/zero", "ulpa-sim: /dev/zero: line 1: a line longer than 65536 bytes\n"},
        {endless, "ulpa-sim: <stdin>: line 1: a line longer than 65536 bytes\n"},
    };
    for (const Case& c : cases) {
        Command r = run_command(c.command);
        EXPECT_EQ(r.exit_code, 2) << c.command;
        EXPECT_EQ(r.err, c.message) << c.command;
    }
    // The longest line there may be.
    put_file("longest.txt", "#" + std::string(65535, 'x') + "\nkey Esc\npass\n");
    // With its '#' this line is 65,537 bytes, one over the limit, while the one above is exactly
    // 65,536; the newline is not counted. Both are comments, so nothing but their length can be
    // refused.
    put_file("too-long.txt", "#" + std::string(65536, 'x') + "\nkey Esc\npass\n");
    EXPECT_EQ(run_command(sim + " longest.txt").exit_code, 0);
    EXPECT_EQ(run_command(sim + " too-long.txt").exit_code, 2);
}

}  // namespace
}  // namespace ulpa::test
