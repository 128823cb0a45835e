// Opening a saved picture again: the editor starts with its cells painted,
// saves it back byte for byte, and refuses what the viewer refuses, in the
// viewer's words, before anything runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/harness.h"
#include "tests/viewer_fixture.h"
#include "ulpa_version.h"

namespace ulpa::test {
namespace {

// Every colour, black included, in a pattern that differs from cell to cell,
// with no black around the arrow's start-up position (320, 240).
Colours all_colours() {
    Colours c{};
    for (int r = 0; r < 44; ++r)
        for (int x = 0; x < 64; ++x) c[r][x] = (x + 3 * r) % 16;
    return c;
}

// The script's tail: the arrow moved to (x, y) and left there, a save with
// `answer` at the prompt, then Esc.
std::string save_with_arrow_at(int x, int y, const std::string& answer) {
    return mouse_move(x, y, 0, 2) + "key s\npass\ntype " + answer + "\nkey Enter\npass 2\nkey Esc\npass\n";
}

Command sim_open(const std::string& file, const std::string& script) {
    return run_sim_binary("--open " + file + " script.txt", script);
}

struct RoundTrip {
    const char* name;
    const char* answer;     // typed at the prompt
    const char* size_text;  // what the file holds after "pistekoko ="
    int x, y;               // where the arrow rests when saving
    friend void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }
};

class OpenRoundTrip : public testing::TestWithParam<RoundTrip> {};

// Saved with the point size it was saved with, an opened picture is the same
// file again: every cell was painted from it and none was lost to the arrow.
TEST_P(OpenRoundTrip, SavesTheSameBytes) {
    const RoundTrip& c = GetParam();
    TempDir dir;
    const std::string original = program_text(c.size_text, all_colours());
    put_file("ulpa.bas", original);
    const Command r = sim_open("ulpa.bas", save_with_arrow_at(c.x, c.y, c.answer));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(read_file("ulpa.bas") == original) << "ulpa.bas changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenRoundTrip,
                         testing::Values(
                             // Where the first pass takes the arrow's start-up save back.
                             RoundTrip{"ArrowOverItsStartPosition", "5", " 5", 320, 240},
                             RoundTrip{"ArrowOnTheTopLeftCell", "10", " 10", 0, 41},
                             RoundTrip{"ArrowAcrossFourCells", "2.5", " 2.5", 325, 245},
                             RoundTrip{"ArrowCutAtTheCorner", "-.5", "-.5", 635, 470},
                             RoundTrip{"ArrowOnThePalette", "1E-08", " 1E-08", 300, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// A picture painted in the editor, saved, opened with the arrow resting on
// painted cells and saved again with the same point size: the same file.
TEST(Open, APaintedPictureSurvivesOpeningAndSaving) {
    TempDir dir;
    std::string painting;
    for (int k = 0; k < 40; ++k) painting += paint_at(k % 16, (k * 149) % 640, 45 + (k * 97) % 435);
    painting += paint_at(9, 325, 245) + paint_at(3, 5, 45);
    const Command first = run_sim_binary("script.txt", painting + save_with_arrow_at(5, 45, "7"));
    ASSERT_EQ(first.exit_code, 0) << first.err;
    const std::string saved = read_file("ulpa.bas");
    ASSERT_EQ(saved.size(), 8914u);

    const Command again = sim_open("ulpa.bas", save_with_arrow_at(325, 245, "7"));
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_TRUE(read_file("ulpa.bas") == saved) << "ulpa.bas changed";
}

// --- where an opened picture is saved ----------------------------------------

struct SaveBack {
    const char* name;
    std::function<void()> make;  // writes the picture program to be opened
    std::string open;            // the FILE given to --open
    std::string saved;           // where the new bytes must land
    friend void PrintTo(const SaveBack& c, std::ostream* os) { *os << c.name; }
};

void write_original(const std::string& path) { put_file(path, program_text(" 5", all_colours())); }

class OpenSavesBack : public testing::TestWithParam<SaveBack> {};

// The save goes to the opened file, wherever it lies, and nowhere else: an
// ulpa.bas of the current directory is left alone.
TEST_P(OpenSavesBack, ToTheOpenedFileOnly) {
    const SaveBack& c = GetParam();
    TempDir dir;
    put_file("ulpa.bas", "someone else's\r\n");
    c.make();
    const Command r = sim_open(c.open, save_with_arrow_at(325, 245, "7"));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(read_file(c.saved) == program_text(" 7", all_colours())) << c.saved << " was not saved";
    EXPECT_EQ(read_file("ulpa.bas"), "someone else's\r\n");
    const std::filesystem::path saved_dir = std::filesystem::path(c.saved).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(saved_dir.empty() ? "." : saved_dir))
        EXPECT_TRUE(entry.path().filename() == std::filesystem::path(c.saved).filename() ||
                    entry.path().filename() == "ulpa.bas" || entry.path().filename() == "script.txt" ||
                    entry.is_directory())
            << "left behind: " << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenSavesBack,
    testing::Values(SaveBack{"InTheCurrentDirectory", [] { write_original("picture.bas"); }, "picture.bas", "picture.bas"},
                    SaveBack{"InAnotherDirectory",
                             [] {
                                 std::filesystem::create_directory("pictures");
                                 write_original("pictures/cat.bas");
                             },
                             "pictures/cat.bas", "pictures/cat.bas"},
                    SaveBack{"ThroughASymbolicLink",
                             [] {
                                 std::filesystem::create_directory("real");
                                 write_original("real/cat.bas");
                                 std::filesystem::create_symlink("real/cat.bas", "link.bas");
                             },
                             "link.bas", "real/cat.bas"},
                    SaveBack{"NameWithoutTheUsualEnding", [] { write_original("cat.txt"); }, "cat.txt", "cat.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

// The save's rules hold for an opened file as for ulpa.bas: a link stays a
// link, and the file it leads to keeps its mode, owner and group.
TEST(Open, TheSaveKeepsTheLinkAndTheRights) {
    TempDir dir;
    std::filesystem::create_directory("real");
    write_original("real/cat.bas");
    ASSERT_EQ(::chmod("real/cat.bas", 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown("real/cat.bas", 1234, 4321), 0);
    }
    std::filesystem::create_symlink("real/cat.bas", "link.bas");

    ASSERT_EQ(sim_open("link.bas", save_with_arrow_at(0, 41, "7")).exit_code, 0);
    EXPECT_TRUE(std::filesystem::is_symlink("link.bas"));
    EXPECT_EQ(std::filesystem::read_symlink("link.bas"), "real/cat.bas");
    EXPECT_TRUE(read_file("real/cat.bas") == program_text(" 7", all_colours())) << "real/cat.bas was not saved";
    struct stat st {};
    ASSERT_EQ(::stat("real/cat.bas", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 4321u);
    }
}

// A save that fails leaves the opened file as it was opened.
TEST(Open, AFailedSaveKeepsTheOpenedFile) {
    TempDir dir;
    std::filesystem::create_directory("pictures");
    write_original("pictures/cat.bas");
    const std::string original = read_file("pictures/cat.bas");
    struct Case {
        const char* options;
        const char* message;
    };
    for (const Case& c : {Case{"--dos-fail write:29", "Device fault"}, Case{"--disk-free 4000", "Disk full"}}) {
        const Command r = run_sim_binary(std::string(c.options) + " --open pictures/cat.bas script.txt",
                                         save_with_arrow_at(5, 45, "7") + "key x\n");
        EXPECT_EQ(r.exit_code, 255) << c.options;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_TRUE(read_file("pictures/cat.bas") == original) << c.options;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("pictures"), {}), 1) << c.options;
    }
    std::filesystem::permissions("pictures/cat.bas", std::filesystem::perms::owner_read);
    const Command r = sim_open("pictures/cat.bas", save_with_arrow_at(5, 45, "7") + "key x\n");
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_NE(r.out.find("Path/File access error"), std::string::npos) << r.out;
    EXPECT_TRUE(read_file("pictures/cat.bas") == original);
}

// The screen's colour indices from a dump file, [y][x].
std::vector<std::string> dump_rows(const std::string& path) {
    std::vector<std::string> rows;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
}

// The start-up screen of an opened picture is the start-up screen of an empty
// one, painted with the file's cells: nothing else moves, and no cell is
// missing, not even under the arrow's start-up save.
TEST(Open, StartUpScreenIsTheEmptyOneWithTheFilesCells) {
    TempDir dir;
    Colours picture{};
    for (int r = 0; r < 44; ++r)
        for (int x = 0; x < 64; ++x)
            picture[r][x] = ((x + r) % 3 == 0 || (x >= 30 && x <= 34 && r >= 18 && r <= 23)) ? (x + r) % 15 + 1 : 0;
    put_file("picture.bas", program_text(" 5", picture));
    const std::string script = "dump start.txt\nkey Esc\npass\n";
    ASSERT_EQ(run_sim_binary("script.txt", script).exit_code, 0);
    const auto empty = dump_rows("start.txt");
    ASSERT_EQ(sim_open("picture.bas", script).exit_code, 0);
    const auto opened = dump_rows("start.txt");
    ASSERT_EQ(empty.size(), 480u);
    ASSERT_EQ(opened.size(), 480u);

    int painted_pixels = 0;
    for (int y = 0; y < 480; ++y) {
        ASSERT_EQ(opened[y].size(), 640u);
        for (int x = 0; x < 640; ++x) {
            const int colour = y >= 40 ? picture[(y - 40) / 10][x / 10] : 0;
            const char hex = "0123456789abcdef"[colour];
            if (colour != 0) {
                ++painted_pixels;
                ASSERT_EQ(opened[y][x], hex) << "painted cell pixel (" << x << ", " << y << ")";
            } else {
                ASSERT_EQ(opened[y][x], empty[y][x]) << "pixel (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_GT(painted_pixels, 100 * 900);
}

// --- the start value ----------------------------------------------------------

editor::Start start_with(const Colours& colours, std::string save_file, std::string module) {
    editor::Start start;
    start.picture.emplace();
    for (int r = 0; r < 44; ++r)
        for (int x = 0; x < 64; ++x) (*start.picture)[r][x] = static_cast<std::uint8_t>(colours[r][x]);
    start.save_file = std::move(save_file);
    start.module = std::move(module);
    return start;
}

// What the editor starts with is the one value handed to it, in-process as
// from the command line: its picture is painted, its export writes the file it
// names and nothing else, and its failure report names its module.
TEST(Start, TheEditorStartsFromTheValueItIsHanded) {
    TempDir dir;
    const Colours colours = all_colours();
    const SimRun saved = run_editor(save_with_arrow_at(325, 245, "5"), {}, start_with(colours, "opened.bas", "ULPA"));
    ASSERT_EQ(saved.exit_code, 0) << saved.transcript;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"opened.bas"});
    EXPECT_TRUE(read_file("opened.bas") == program_text(" 5", colours)) << "opened.bas is not the start picture";

    hosts::sim::Options refused;
    refused.fail_create = 5;
    const SimRun failed = run_editor(save_with_arrow_at(325, 245, "5") + "key x\n", refused,
                                     start_with(colours, "opened.bas", "OPENED"));
    EXPECT_EQ(failed.exit_code, 255);
    EXPECT_NE(failed.transcript.find("\r\nPath/File access error in line 0 of module OPENED   at address "),
              std::string::npos)
        << failed.transcript;
}

// --- refused files ----------------------------------------------------------

struct Refusal {
    const char* name;
    std::function<void()> make;  // writes the file bad.bas (or leaves it missing)
    const char* message;         // what follows "PROGRAM: "
    friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
};

std::function<void()> with_lines(std::function<void(std::vector<std::string>&)> edit) {
    return [edit] {
        auto lines = program_lines(" 5", all_colours());
        edit(lines);
        put_file("bad.bas", join_lines(lines));
    };
}

std::function<void()> with_text(std::function<void(std::string&)> edit) {
    return [edit] {
        std::string text = program_text(" 5", all_colours());
        edit(text);
        put_file("bad.bas", text);
    };
}

// One file for each kind of problem the reader names.
const Refusal kRefusals[] = {
    {"DanglingLink", [] { std::filesystem::create_symlink("nowhere.bas", "bad.bas"); }, "bad.bas: No such file or directory"},
    {"Directory", [] { std::filesystem::create_directory("bad.bas"); }, "bad.bas: Is a directory"},
    {"Empty", [] { put_file("bad.bas", ""); }, "bad.bas: line 1, column 1: expected \"SCREEN 12\", found the end of the file"},
    {"OtherProgramLine", with_lines([](auto& l) { l[6] = "  NEXT y"; }),
     "bad.bas: line 7, column 8: expected \"x\", found \"y\""},
    {"PointSizeShape", with_lines([](auto& l) { l[1] = "pistekoko = +5 "; }),
     "bad.bas: line 2, column 13: expected the point size, a number such as 10, 2.5 or 1E+07, found \"+5 \""},
    {"PointSizeBeyondSingle", with_lines([](auto& l) { l[1] = "pistekoko = 1E+39 "; }),
     "bad.bas: line 2, column 13: expected a point size within single precision, found \"1E+39\""},
    {"LineNineNotEmpty", with_lines([](auto& l) { l[8] = " "; }),
     "bad.bas: line 9, column 1: expected an empty line, found \" \""},
    {"NoDataWord", with_lines([](auto& l) { l[20].replace(0, 4, "Data"); }),
     "bad.bas: line 21, column 2: expected \"ATA \", found \"ata 01,02,03,04,05,06,07...\""},
    {"ColourSixteen", with_lines([](auto& l) { l[30].replace(8, 2, "16"); }),
     "bad.bas: line 31, column 9: expected a colour code 00..15, found \"16\""},
    {"ShortRow", with_lines([](auto& l) { l[40].resize(l[40].size() - 3); }),
     "bad.bas: line 41, column 194: expected \",\" and 1 more colour code (64 in a row), found the end of the line"},
    {"LongRow", with_lines([](auto& l) { l[40] += ",00"; }),
     "bad.bas: line 41, column 197: expected the end of the line after 64 colour codes, found \",00\""},
    {"MixedLineEnds", with_text([](std::string& t) { t.erase(t.find("\r\nNEXT y"), 1); }),
     "bad.bas: line 7, column 9: expected the line end CR LF as on line 1, found LF"},
    {"NoFinalLineEnd", with_text([](std::string& t) { t.resize(t.size() - 2); }),
     "bad.bas: line 53, column 197: expected a line end (CR LF), found the end of the file"},
    {"RowsMissing", with_lines([](auto& l) { l.resize(30); }),
     "bad.bas: line 31, column 1: expected the DATA line for y = 21, found the end of the file"},
    {"TextAfterTheEnd", with_text([](std::string& t) { t += "RUN\r\n"; }),
     "bad.bas: line 54, column 1: expected the end of the file, found \"RUN\\r\\n\""},
};

class OpenRefused : public testing::TestWithParam<Refusal> {};

// Refused with the viewer's own message, exit code 2, and the editor never
// started: no transcript, no screen, no saved file.
TEST_P(OpenRefused, LikeTheViewerBeforeAnythingRuns) {
    const Refusal& c = GetParam();
    TempDir dir;
    c.make();
    const Command view = run_command(std::string(ULPA_VIEW_BINARY) + " --check bad.bas");
    EXPECT_EQ(view.exit_code, 2);
    EXPECT_EQ(view.err, std::string("ulpa-view: ") + c.message + "\n");

    const Command sim = sim_open("bad.bas", "dump start.txt\nkey Esc\npass\n");
    EXPECT_EQ(sim.exit_code, 2);
    EXPECT_EQ(sim.out, "");
    EXPECT_EQ(sim.err, std::string("ulpa-sim: ") + c.message + "\n");
    EXPECT_FALSE(std::filesystem::exists("start.txt"));
    EXPECT_FALSE(std::filesystem::exists("ulpa.bas"));

#ifdef ULPA_WINDOW_BINARY
    // Without a display a window that opened would end with a failure report
    // (255); the refusal comes first.
    const Command window =
        run_command(std::string("env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 ") + ULPA_WINDOW_BINARY + " bad.bas");
    EXPECT_EQ(window.exit_code, 2);
    EXPECT_EQ(window.out, "");
    EXPECT_EQ(window.err, std::string("ulpa: ") + c.message + "\n");
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenRefused, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a new picture by name --------------------------------------------------

// A name that nothing has yet, in a folder that exists: the editor starts as
// without a FILE and its save makes the file, the very file a plain run saves
// as ulpa.bas.
TEST(OpenNew, StartsEmptyAndSavesUnderTheName) {
    TempDir dir;
    std::filesystem::create_directory("plain");
    std::filesystem::create_directory("pictures");
    const std::string script = mouse_move(165, 20, 1) + mouse_move(105, 145, 1, 2) + mouse_move(300, 300, 0, 2) +
                               "dump start.txt\n" + save_with_arrow_at(300, 300, "5");
    std::filesystem::current_path("plain");
    const Command plain = run_sim_binary("script.txt", script);
    std::filesystem::current_path(dir.path());
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    const Command fresh = sim_open("pictures/new.bas", script);
    ASSERT_EQ(fresh.exit_code, 0) << fresh.err;
    EXPECT_EQ(fresh.out, plain.out);
    EXPECT_EQ(fresh.err, "");
    EXPECT_TRUE(read_file("start.txt") == read_file("plain/start.txt")) << "a new picture starts unlike an empty one";
    EXPECT_EQ(names_in("pictures"), std::vector<std::string>{"new.bas"});
    EXPECT_EQ(names_in("plain"), (std::vector<std::string>{"script.txt", "start.txt", "ulpa.bas"}));
    EXPECT_TRUE(read_file("pictures/new.bas") == read_file("plain/ulpa.bas")) << "new.bas is not what ulpa.bas would be";
    EXPECT_FALSE(std::filesystem::exists("ulpa.bas"));
}

struct NewRefusal {
    const char* name;
    std::function<void()> make;
    const char* file;     // the FILE given
    const char* message;  // what follows "PROGRAM: "
    friend void PrintTo(const NewRefusal& r, std::ostream* os) { *os << r.name; }
};

const NewRefusal kNewRefusals[] = {
    {"NoFolder", [] {}, "nowhere/new.bas", "nowhere/new.bas: no such file, nor a folder nowhere to make it in"},
    {"NoFolderDeeper", [] { std::filesystem::create_directory("pictures"); }, "pictures/old/new.bas",
     "pictures/old/new.bas: no such file, nor a folder pictures/old to make it in"},
    {"FolderIsAFile", [] { put_file("notes.txt", "x"); }, "notes.txt/new.bas",
     "notes.txt/new.bas: no such file, and notes.txt is not a folder to make it in"},
    {"NameIsAFolder", [] { std::filesystem::create_directory("pictures"); }, "pictures", "pictures: Is a directory"},
    {"NameEndsInASlash", [] {}, "new/", "new/: No such file or directory"},
    {"Fifo", [] { ::mkfifo("pipe.bas", 0644); }, "pipe.bas", "pipe.bas: not a regular file"},
};

// `word` as the shell gives it back.
std::string shell_quoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// FILE refused by ulpa-sim --open and by the window's program alike, with
// `message` after the program's name and exit code 2, before anything runs
// (without a display, a window that opened would end with a failure report,
// 255); nothing is made in the current folder.
void expect_refused_before_anything_runs(const std::string& file, const std::string& message) {
    const std::vector<std::string> before = names_in(".");
    const Command sim = run_sim_binary("--open " + shell_quoted(file) + " script.txt", "dump start.txt\nkey Esc\npass\n");
    EXPECT_EQ(sim.exit_code, 2);
    EXPECT_EQ(sim.out, "");
    EXPECT_EQ(sim.err, "ulpa-sim: " + message + "\n");
#ifdef ULPA_WINDOW_BINARY
    const Command window = run_command(std::string("env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 ") + ULPA_WINDOW_BINARY +
                                       " -- " + shell_quoted(file));
    EXPECT_EQ(window.exit_code, 2);
    EXPECT_EQ(window.out, "");
    EXPECT_EQ(window.err, "ulpa: " + message + "\n");
#endif
    std::vector<std::string> after = names_in(".");
    std::erase(after, std::string("script.txt"));
    EXPECT_EQ(after, before);
}

class OpenNewRefused : public testing::TestWithParam<NewRefusal> {};

// Refused with exit code 2 before anything runs, and nothing is made.
TEST_P(OpenNewRefused, BeforeAnythingRuns) {
    const NewRefusal& c = GetParam();
    TempDir dir;
    c.make();
    expect_refused_before_anything_runs(c.file, c.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenNewRefused, testing::ValuesIn(kNewRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a PNG by name --------------------------------------------------------------

Command run_tool(const char* binary, const std::string& args) { return run_command(std::string(binary) + " " + args); }

// A PNG opened is its picture, as ulpa-convert takes it, saved to the
// picture program beside it: from the command line, from a script's header
// and in any case of its ending. ulpa-sim says nothing of it.
TEST(OpenPng, StartsOnItsPictureAndSavesBesideIt) {
    TempDir dir;
    const std::string original = program_text(" 5", all_colours());
    put_file("source.bas", original);
    const std::string script = "dump start.txt\n" + save_with_arrow_at(300, 300, "5");
    ASSERT_EQ(sim_open("source.bas", script).exit_code, 0);
    const std::string source_start = read_file("start.txt");
    std::filesystem::create_directory("pics");
    struct Case {
        const char* what;
        const char* png;
        const char* bas;
        bool in_header;
    };
    const Case cases[] = {
        {"--open", "pics/logo.png", "pics/logo.bas", false},
        {"a header's open line", "pics/logo.png", "pics/logo.bas", true},
        {"the ending in capitals", "pics/LOGO.PNG", "pics/LOGO.bas", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run_tool(ULPA_CONVERT_BINARY, std::string("--scale 3 source.bas ") + c.png).exit_code, 0);
        std::filesystem::remove("start.txt");
        const Command sim = c.in_header ? run_sim_binary("script.txt", std::string("open ") + c.png + "\n" + script)
                                        : sim_open(c.png, script);
        ASSERT_EQ(sim.exit_code, 0) << sim.err;
        EXPECT_EQ(sim.err, "");
        EXPECT_TRUE(read_file("start.txt") == source_start) << "the start screen is not the source picture's";
        // Saved with the source's point size, it is the source again: what
        // ulpa-convert makes of the PNG.
        EXPECT_TRUE(read_file(c.bas) == original) << c.bas << " is not the picture the PNG holds";
        ASSERT_EQ(run_tool(ULPA_CONVERT_BINARY, std::string("--size 5 ") + c.png + " converted.bas").exit_code, 0);
        EXPECT_TRUE(read_file("converted.bas") == read_file(c.bas));
        std::vector<std::string> made = {std::filesystem::path(c.bas).filename().string(),
                                         std::filesystem::path(c.png).filename().string()};
        std::sort(made.begin(), made.end());
        EXPECT_EQ(names_in("pics"), made);
        std::filesystem::remove_all("pics");
        std::filesystem::create_directory("pics");
    }
}

struct PngRefusal {
    const char* name;
    std::function<void()> make;
    const char* file;     // the FILE given
    std::string message;  // what follows "PROGRAM: "
    friend void PrintTo(const PngRefusal& r, std::ostream* os) { *os << r.name; }
};

const std::string kTaken = "taken are 64 x 44, a whole multiple of it (128 x 88, 640 x 440, ...) and 640 x 480 (a "
                           "screenshot of the editor)";

// A picture as the editor saves it, for the tools to make PNGs of.
void source_picture() { put_file("source.bas", program_text(" 10", all_colours())); }

const PngRefusal kPngRefusals[] = {
    // What ulpa-view shows of a picture is of the screen's size, but no screenshot.
    {"ScreenSizedButNoScreenshot",
     [] { source_picture(), run_tool(ULPA_VIEW_BINARY, "--png photo.png source.bas"); }, "photo.png",
     "photo.png: the image is 640 x 480 pixels but no screenshot of the editor (its top 40 rows are not the palette "
     "bar); " + kTaken + "; ulpa-convert --fit photo.png photo.bas makes a picture of it, scaled to fit"},
    {"OtherSize", [] { source_picture(), run_tool(ULPA_VIEW_BINARY, "--png big.png --scale 2 source.bas"); },
     "big.png", "big.png: the image is 1280 x 960 pixels; " + kTaken +
                    "; ulpa-convert --fit big.png big.bas makes a picture of it, scaled to fit"},
    // The hint is a command line to paste as it is.
    {"NameToQuote",
     [] { source_picture(), run_tool(ULPA_VIEW_BINARY, "--png \"-my photo's.png\" source.bas"); }, "-my photo's.png",
     "-my photo's.png: the image is 640 x 480 pixels but no screenshot of the editor (its top 40 rows are not the "
     "palette bar); " + kTaken + "; ulpa-convert --fit -- '-my photo'\\''s.png' '-my photo'\\''s.bas' makes a "
     "picture of it, scaled to fit"},
    {"Missing", [] {}, "missing.png", "missing.png: No such file or directory"},
    {"NotAPng", [] { put_file("text.png", program_text(" 5", all_colours())); }, "text.png", "text.png: not a PNG file"},
    {"NoFolderToSaveIn",
     [] { source_picture(), run_tool(ULPA_CONVERT_BINARY, "source.bas logo.png"), std::filesystem::create_directory("logo.bas"); },
     "logo.png", "logo.bas: Is a directory"},
};

class OpenPngRefused : public testing::TestWithParam<PngRefusal> {};

TEST_P(OpenPngRefused, BeforeAnythingRuns) {
    const PngRefusal& c = GetParam();
    TempDir dir;
    c.make();
    expect_refused_before_anything_runs(c.file, c.message);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenPngRefused, testing::ValuesIn(kPngRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef ULPA_WINDOW_BINARY
Command run_window(const std::string& args) {
    return run_command(std::string("env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 ") + ULPA_WINDOW_BINARY + " " + args);
}

TEST(WindowCli, HelpAndVersionDoNothingElse) {
    TempDir dir;
    const Command help = run_window("--help missing.bas");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind("Usage: ulpa [OPTIONS] [FILE]\n", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    const Command version = run_window("missing.bas --version");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, std::string("ulpa ") + ULPA_VERSION + "\n" + std::string(kLicenceLines));
    EXPECT_EQ(version.err, "");
}

TEST(WindowCli, BadCommandLinesExitTwoBeforeAnyWindow) {
    TempDir dir;
    put_file("a.bas", program_text(" 5", all_colours()));
    ASSERT_EQ(run_tool(ULPA_CONVERT_BINARY, "a.bas logo.png").exit_code, 0);
    struct Case {
        const char* args;
        const char* err;
    };
    for (const Case& c : {
             Case{"--bogus", "ulpa: unknown option '--bogus'\nTry 'ulpa --help'.\n"},
             Case{"-x a.bas", "ulpa: unknown option '-x'\nTry 'ulpa --help'.\n"},
             Case{"--help=yes", "ulpa: --help takes no value\nTry 'ulpa --help'.\n"},
             Case{"--undo=yes a.bas", "ulpa: --undo takes no value\nTry 'ulpa --help'.\n"},
             Case{"a.bas a.bas", "ulpa: only one FILE may be given\nTry 'ulpa --help'.\n"},
             Case{"-- -a.bas/b.bas", "ulpa: -a.bas/b.bas: no such file, nor a folder -a.bas to make it in\n"},
             // The recording would take the place of the picture, or its saves would
             // take the recording's, the file there yet or not.
             Case{"--record ./a.bas a.bas", "ulpa: --record ./a.bas would overwrite the picture a.bas\n"},
             Case{"--record logo.bas logo.png", "ulpa: --record logo.bas would overwrite the picture logo.bas\n"},
             Case{"--record ./new.bas new.bas", "ulpa: --record ./new.bas would overwrite the picture new.bas\n"},
             Case{"--record ulpa.bas", "ulpa: --record ulpa.bas would overwrite the picture ulpa.bas\n"},
         }) {
        const Command r = run_window(c.args);
        EXPECT_EQ(r.exit_code, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
    }
    EXPECT_EQ(names_in("."), (std::vector<std::string>{"a.bas", "logo.png"}));
}
#endif

// Reading a FIFO would wait for a writer for ever.
TEST(Open, AFifoIsRefusedAtOnce) {
    TempDir dir;
    ASSERT_EQ(::mkfifo("pipe.bas", 0644), 0);
    const Command sim = sim_open("pipe.bas", "key Esc\npass\n");
    EXPECT_EQ(sim.exit_code, 2);
    EXPECT_EQ(sim.err, "ulpa-sim: pipe.bas: not a regular file\n");
}

TEST(Open, UnreadableFileIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "the super-user reads every file";
    TempDir dir;
    put_file("locked.bas", program_text(" 5", all_colours()));
    ::chmod("locked.bas", 0);
    const Command sim = sim_open("locked.bas", "key Esc\npass\n");
    EXPECT_EQ(sim.exit_code, 2);
    EXPECT_EQ(sim.err, "ulpa-sim: locked.bas: Permission denied\n");
}

}  // namespace
}  // namespace ulpa::test
