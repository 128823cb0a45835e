// ulpa-view as a user runs it: its options, exit codes, messages and the PNG.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "machine/null_host.h"
#include "tests/harness.h"
#include "tests/viewer_fixture.h"
#include "ulpa_version.h"
#include "viewer/draw.h"

namespace ulpa::test {
namespace {

// Runs the built ulpa-view binary as a child process and compares its exit code, standard output
// and standard error with exact expected text. Tests make a TempDir first, write picture programs
// under relative names such as ulpa.bas, which the command falls back on when no FILE is given,
// and then start the command. For PNG output, the same program text is also drawn in-process
// through viewer::run_viewer, and the file is compared with that screen. Across the cases, 0 means
// success even with a warning, 1 an output that could not be written, and 2 a refused command line
// or input, or a drawing that stopped at Overflow.
Command run_view(const std::string& args) { return run_command(std::string(ULPA_VIEW_BINARY) + " " + args); }

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a command can read it. Binary mode keeps the CR LF line ends as given, so byte offsets
// and column numbers hold.
void write(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

// Runs the picture program in `text` in-process and hands `use` the screen it drew.
void with_drawn_screen(const std::string& text, const std::function<void(const machine::Vga&)>& use) {
    picture::PictureProgram program;
    picture::ReadError e;
    EXPECT_TRUE(picture::read_picture_program(text, program, e)) << e.text();
    machine::NullHost host;
    machine::Machine pc(host);
    // The result is not examined here, so a program that stops at Overflow still hands over the
    // boxes drawn before the stop.
    viewer::run_viewer(pc, program, false);
    // The machine is local to this function, so `use` must finish with the screen before it
    // returns and must not keep the reference.
    use(pc.adapter());
}

// Where the PNG at `path` differs from what the picture program in `text`
// draws, each pixel `scale` x `scale`; "" where it does not.
std::string png_of_screen(const std::string& text, const std::string& path, int scale) {
    std::string differs;
    // The callback runs before with_drawn_screen returns, so capturing `differs` by reference is
    // sound and it is filled in by the next line.
    with_drawn_screen(text, [&](const machine::Vga& vga) { differs = png_differs_from_screen(path, vga, scale); });
    return differs;
}

TEST(ViewCli, HelpAndVersion) {
    TempDir dir;
    Command help = run_view("--help");
    EXPECT_EQ(help.exit_code, 0);
    // rfind with start position 0 can match only at the very beginning, so this demands that the
    // help text starts with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: ulpa-view [FILE]\n", 0), 0u) << help.out;
    for (const char* option : {"--png OUT.png", "--scale N", "--check", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(help.err, "");
    // Nothing else is done, whatever else is named.
    for (const char* args : {"--version", "--version --check missing.bas"}) {
        Command version = run_view(args);
        EXPECT_EQ(version.exit_code, 0) << args;
        EXPECT_EQ(version.out, std::string("ulpa-view ") + ULPA_VERSION + "\n" + std::string(kLicenceLines)) << args;
        EXPECT_EQ(version.err, "") << args;
    }
}

TEST(ViewCli, CheckTakesTheFileOrNamesItsProblem) {
    TempDir dir;
    std::string good = program_text(" 5");
    write("ulpa.bas", good);
    for (const char* args : {"--check", "--check ulpa.bas", "ulpa.bas --check", "--check -- ulpa.bas"}) {
        Command c = run_view(args);
        EXPECT_EQ(c.exit_code, 0) << args;
        // Joining both streams checks in one go that neither holds anything.
        EXPECT_EQ(c.out + c.err, "") << args;
    }
    std::string bad = good;
    bad.replace(bad.find("DATA", bad.find("DATA") + 7 * 198) + 41, 2, "1x");
    // The name starts with a dash, so it reaches the command as a file only because "--" ends the
    // options.
    write("-bad.bas", bad);
    Command c = run_view("--check -- -bad.bas");
    EXPECT_EQ(c.exit_code, 2);
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, "ulpa-view: -bad.bas: line 17, column 42: expected a colour code 00..15, found \"1x\"\n");
}

TEST(ViewCli, ARefusedFileOpensNoWindow) {
    TempDir dir;
    // The fixture adds one space after the size, and that one is accepted. "pistekoko =" is 11
    // characters and " 5 " brings it to 14, so the fixture's own space becomes the surplus one at
    // column 15.
    write("ulpa.bas", program_text(" 5 "));
    Command r = run_view("");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ulpa-view: ulpa.bas: line 2, column 15: expected the end of the line, found \" \"\n");
}

TEST(ViewCli, MissingAndUnreadableFiles) {
    TempDir dir;
    std::filesystem::create_directory("folder");
    struct Case {
        std::string args, err;
    };
    // This test writes no ulpa.bas, so a bare --check runs into the missing default file.
    for (const Case& c : {
             Case{"--check", "ulpa-view: ulpa.bas: No such file or directory\n"},
             Case{"--check nowhere/x.bas", "ulpa-view: nowhere/x.bas: No such file or directory\n"},
             Case{"--check folder", "ulpa-view: folder: Is a directory\n"},
             Case{"--png out.png folder", "ulpa-view: folder: Is a directory\n"},
         }) {
        Command r = run_view(c.args);
        EXPECT_EQ(r.exit_code, 2) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
    }
    EXPECT_FALSE(std::filesystem::exists("out.png"));
    if (::geteuid() != 0) {  // the super-user reads every file
        // The contents are well formed, so the missing read permission is the sole reason for a
        // refusal.
        write("locked.bas", program_text(" 5"));
        ::chmod("locked.bas", 0);
        Command r = run_view("--check locked.bas");
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.err, "ulpa-view: locked.bas: Permission denied\n");
    }
}

TEST(ViewCli, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    TempDir dir;
    ASSERT_EQ(::mkfifo("pipe", 0666), 0);  // nobody writes to it: reading would wait for ever
    for (const char* file : {"pipe", "/dev/null"}) {
        for (const char* option : {"--check", "--png out.png"}) {
            // The time limit only turns a hang into a failure.
            Command r = run_command("timeout 60 " + std::string(ULPA_VIEW_BINARY) + " " + option + " " + file);
            // timeout exits with 124 when it has to stop the command, so a hang cannot pass for
            // the expected 2.
            EXPECT_EQ(r.exit_code, 2) << option << " " << file;
            EXPECT_EQ(r.err, "ulpa-view: " + std::string(file) + ": not a regular file\n") << option << " " << file;
        }
    }
    EXPECT_FALSE(std::filesystem::exists("out.png"));
}

TEST(ViewCli, PngIsTheDrawnScreen) {
    TempDir dir;
    const std::string text = program_text(" 2.5");
    write("ulpa.bas", text);
    write("other.bas", program_text(" 7"));
    struct Case {
        std::string args, file;
        int scale;
    };
    for (const Case& c : {
             Case{"--png out.png", "ulpa.bas", 1},
             Case{"--png=out.png --scale 3", "ulpa.bas", 3},
             Case{"--scale=2 other.bas --png out.png", "other.bas", 2},
         }) {
        Command r = run_view(c.args);
        EXPECT_EQ(r.exit_code, 0) << c.args;
        EXPECT_EQ(r.out + r.err, "") << c.args;
        EXPECT_EQ(png_of_screen(read_file(c.file), "out.png", c.scale), "") << c.args;
        // Without this, a later case that wrote nothing could be compared with the previous case's
        // PNG.
        std::filesystem::remove("out.png");
    }
    // The largest scale, 10240 x 7680 pixels, read back a row at a time.
    Command r = run_view("--png out.png --scale 16 ulpa.bas");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(png_of_screen(text, "out.png", 16), "");
}

TEST(ViewCli, ARefusedFileWritesNoPng) {
    TempDir dir;
    write("ulpa.bas", program_text(" 5").substr(0, 4000));
    Command r = run_view("--png out.png");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "ulpa-view: ulpa.bas: line 29, column 36: expected a colour code 00..15, found \"0\" and the end of the file\n");
    EXPECT_FALSE(std::filesystem::exists("out.png"));
}

TEST(ViewCli, OverflowWritesWhatWasDrawnAndFails) {
    TempDir dir;
    const std::string text = program_text(" 1000");
    write("ulpa.bas", text);
    const std::string message =
        "ulpa-view: ulpa.bas: the picture program stops with \"Overflow\" at the box of x = 32, y = 0 (line 10, "
        "code 33): with the point size 1000 a corner lies beyond -32768..32767; only the boxes before it are drawn\n";
    Command png = run_view("--png out.png");
    EXPECT_EQ(png.exit_code, 2);
    EXPECT_EQ(png.err, message);
    // The PNG exists despite exit code 2 and holds the boxes drawn before the stop, just as the
    // in-process drawing does.
    EXPECT_EQ(png_of_screen(text, "out.png", 1), "");
    // --check reports the overflow too, so it covers the arithmetic of the boxes and not just the
    // form of the file.
    Command check = run_view("--check");
    EXPECT_EQ(check.exit_code, 2);
    EXPECT_EQ(check.err, message);
}

TEST(ViewCli, PngThatCannotBeWritten) {
    TempDir dir;
    write("ulpa.bas", program_text(" 5"));
    Command r = run_view("--png nowhere/out.png");
    // A failure on the output side gives 1, unlike the 2 for a bad input file or command line.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "ulpa-view: nowhere/out.png: No such file or directory\n");
}

TEST(ViewCli, BadCommandLines) {
    TempDir dir;
    // A valid default file is present, so the errors below can come only from the command line.
    write("ulpa.bas", program_text(" 5"));
    struct Case {
        std::string args, problem;
    };
    for (const Case& c : {
             Case{"--bogus", "unknown option '--bogus'"},
             Case{"-x", "unknown option '-x'"},
             Case{"--check=yes", "--check takes no value"},
             Case{"a.bas b.bas", "only one FILE may be given"},
             Case{"--png", "--png needs a file name"},
             Case{"--png=", "--png needs a file name"},
             Case{"--png a.png --png b.png", "--png given twice"},
             Case{"--check --png a.png", "--check and --png exclude each other"},
             Case{"--scale 2", "--scale goes with --png"},
             Case{"--png a.png --scale", "--scale needs a whole number from 1 to 16"},
             Case{"--png a.png --scale 0", "--scale needs a whole number from 1 to 16"},
             Case{"--png a.png --scale 17", "--scale needs a whole number from 1 to 16"},
             Case{"--png a.png --scale 2.5", "--scale needs a whole number from 1 to 16"},
             Case{"--png a.png --scale -1", "--scale needs a whole number from 1 to 16"},
             Case{"--png a.png --scale 1 --scale 2", "--scale given twice"},
         }) {
        Command r = run_view(c.args);
        EXPECT_EQ(r.exit_code, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(r.err, "ulpa-view: " + c.problem + "\nTry 'ulpa-view --help'.\n") << c.args;
    }
    // Several of the refused command lines name a.png, and none of them may leave it behind.
    EXPECT_FALSE(std::filesystem::exists("a.png"));
}

// A well-formed program that shows (nearly) nothing of its picture is still
// accepted, with a warning on standard error; --png draws it all the same.
TEST(ViewCli, CheckWarnsOfAPictureOffTheScreen) {
    TempDir dir;
    struct Case {
        const char* size_text;  // after "pistekoko =", as the editor writes it
        const char* warning;    // what follows "ulpa-view: ulpa.bas: warning: ", or none
    };
    // The warning texts start with a space because they are appended straight after the point
    // size.
    const char* kNothing = " every box lies off the screen but for the top-left pixel: the program draws nothing to see";
    // The warning depends on the rounded far corner, not on the bare product. At 10.005 the last
    // box ends at 64 * 10.005 - 1 = 639.32, which rounds to 639 and fits. At 10.01 it ends at
    // 639.64, which rounds to 640, one past the last column.
    const Case cases[] = {
        {" 5", nullptr},
        {" 10", nullptr},
        {" .5", nullptr},
        // The last box's far corner rounds to 639 as the program rounds it.
        {" 10.005", nullptr},
        {" 0", kNothing},
        {"-5", kNothing},
        {"-.001", kNothing},
        {" 10.01", " the picture is 640.64 x 440.44 pixels: what lies beyond the 640 x 480 screen is not drawn"},
        {" 11", " the picture is 704 x 484 pixels: what lies beyond the 640 x 480 screen is not drawn"},
    };
    for (const Case& c : cases) {
        write("ulpa.bas", program_text(c.size_text));
        // The message shows the size without its leading space: " 10.01" appears as "10.01", while
        // "-5" has none to drop and stays whole.
        const std::string warning =
            c.warning ? std::string("ulpa-view: ulpa.bas: warning: with the point size ") +
                            (c.size_text[0] == ' ' ? c.size_text + 1 : c.size_text) + c.warning + "\n"
                      : "";
        for (const char* args : {"--check ulpa.bas", "--png out.png ulpa.bas"}) {
            const Command r = run_view(args);
            EXPECT_EQ(r.exit_code, 0) << c.size_text << " " << args;
            EXPECT_EQ(r.out, "") << c.size_text << " " << args;
            EXPECT_EQ(r.err, warning) << c.size_text << " " << args;
        }
        // This reads the out.png left by the second command of the inner loop, so --png has to
        // stay in that list.
        EXPECT_EQ(png_of_screen(program_text(c.size_text), "out.png", 1), "") << c.size_text;
    }
}

}  // namespace
}  // namespace ulpa::test
