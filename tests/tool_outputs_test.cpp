// What the tools write besides ulpa.bas (the sim's shots and dumps, the
// viewer's PNG) replaces a file only when whole: a write that fails leaves the
// old file, or none, and the message names the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness.h"
#include "tests/viewer_fixture.h"

namespace ulpa::test {
namespace {

struct Output {
    const char* what;
    std::string command;  // writes out.file
    int failure_code;
};

std::vector<Output> outputs() {
    const std::string sim = std::string(ULPA_SIM_BINARY) + " ";
    return {
        {"ulpa-sim shot", sim + "shot.txt", 1},
        {"ulpa-sim dump", sim + "dump.txt", 1},
        {"ulpa-sim --final-dump", sim + "--final-dump out.file end.txt", 1},
        {"ulpa-view --png", std::string(ULPA_VIEW_BINARY) + " --png out.file", 1},
    };
}

void write_scripts() {
    put_file("shot.txt", "pass 2\nshot out.file\nkey Esc\npass\n");
    put_file("dump.txt", "pass 2\ndump out.file\nkey Esc\npass\n");
    put_file("end.txt", "pass 2\nkey Esc\npass\n");
    put_file("ulpa.bas", program_text(" 5"));
}

TEST(ToolOutputs, AFullDiskLeavesTheOldFileAndNamesIt) {
    for (const Output& o : outputs()) {
        TempDir dir;
        write_scripts();
        put_file("out.file", "the old output");
        const auto before = names_in(".");
        // A file-size limit fails the write the way a full disk does, and
        // its signal does not end the program.
        Command r = run_command("ulimit -f 1; " + o.command);
        EXPECT_EQ(r.exit_code, o.failure_code) << o.what << ": " << r.err;
        EXPECT_NE(r.err.find("out.file: File too large"), std::string::npos) << o.what << ": " << r.err;
        // The program's message alone, no library's own line beside it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << o.what << ": " << r.err;
        EXPECT_EQ(read_file("out.file"), "the old output") << o.what;
        EXPECT_EQ(names_in("."), before) << o.what;
    }
}

TEST(ToolOutputs, LinksAreFollowedAndWhatIsNotARegularFileIsRefused) {
    for (const Output& o : outputs()) {
        {
            TempDir dir;
            write_scripts();
            std::filesystem::create_directory("pictures");
            put_file("pictures/real", "old");
            std::filesystem::create_symlink("pictures/real", "out.file");
            Command r = run_command(o.command);
            EXPECT_EQ(r.exit_code, 0) << o.what << ": " << r.err;
            EXPECT_TRUE(std::filesystem::is_symlink("out.file")) << o.what;
            EXPECT_GT(read_file("pictures/real").size(), 3u) << o.what;
            EXPECT_EQ(names_in("pictures"), std::vector<std::string>{"real"}) << o.what;
        }
        TempDir dir;
        write_scripts();
        ASSERT_EQ(::mkfifo("out.file", 0666), 0);
        Command r = run_command(o.command);
        EXPECT_EQ(r.exit_code, o.failure_code) << o.what;
        EXPECT_NE(r.err.find("out.file: not a regular file"), std::string::npos) << o.what << ": " << r.err;
        struct stat st {};
        EXPECT_TRUE(::lstat("out.file", &st) == 0 && S_ISFIFO(st.st_mode)) << o.what;
    }
}

// A name with a line end, an escape and a bell in it reaches standard error
// escaped, by whichever program and in whichever message it comes.
TEST(ToolOutputs, NamesAndWordsInMessagesAreEscaped) {
    TempDir dir;
    write_scripts();
    // $n holds the raw bytes; the message must show them as \xNN.
    const std::string raw = "\"$n\"";
    const std::string shown = "bad\\x0a\\x1b[2J\\x07";
    const std::string sim = std::string(ULPA_SIM_BINARY) + " ";
    const std::string view = std::string(ULPA_VIEW_BINARY) + " ";
    const std::string convert = std::string(ULPA_CONVERT_BINARY) + " ";
    struct Case {
        std::string what;
        std::string command;
        std::string expected;  // in standard error
        bool fails = true;     // a warning comes with success
    };
    // A picture program that draws nothing to see, under the name.
    put_file("bad\n\x1b[2J\a.bas", program_text(" 0"));
    std::vector<Case> cases = {
        {"ulpa-sim --open", sim + "--open " + raw + "/" + raw + " end.txt",
         shown + "/" + shown + ": no such file, nor a folder " + shown + " to make it in"},
        {"ulpa-sim script", sim + raw, "'" + shown + "'"},
        {"ulpa-sim unknown option", sim + "--" + raw + " end.txt", "unknown option '--" + shown + "'"},
        // A script's file name ends at its line and its first blank.
        {"ulpa-sim dump", "printf 'pass 2\\ndump no/\\033[2J\\a\\nkey Esc\\npass\\n' > d.txt; " + sim + "d.txt",
         "no/\\x1b[2J\\x07: No such file or directory"},
        {"ulpa-sim shot", "printf 'pass 2\\nshot no/\\033\\a\\nkey Esc\\npass\\n' > s.txt; " + sim + "s.txt",
         "no/\\x1b\\x07: No such file or directory"},
        {"ulpa-sim --final-dump", sim + "--final-dump no/" + raw + " end.txt", "no/" + shown + ": No such file or directory"},
        {"ulpa-view --check", view + "--check " + raw, shown + ": No such file or directory"},
        {"ulpa-view --png", view + "--png no/" + raw, "no/" + shown + ": No such file or directory"},
        {"ulpa-view unknown option", view + "--" + raw, "unknown option '--" + shown + "'"},
        {"ulpa-convert IN", convert + raw + ".png out.bas", shown + ".png: No such file or directory"},
        {"ulpa-convert OUT",
         "printf 'pass 2\\nkey s\\ntype 5\\nkey Enter\\npass 3\\nkey Esc\\npass 3\\n' > e.txt; " + sim +
             "e.txt >/dev/null; " + convert + "ulpa.bas no/" + raw + ".png",
         "no/" + shown + ".png: No such file or directory"},
        {"ulpa-convert unknown option", convert + "--" + raw + " a.png b.bas", "unknown option '--" + shown + "'"},
        {"ulpa-convert --size", convert + "--size " + raw + " a.png b.bas", "not '" + shown + "'"},
        {"ulpa-convert IN and OUT", convert + raw + ".txt b.txt", "'" + shown + ".txt' and 'b.txt'"},
        {"ulpa-convert image size", view + "--png " + raw + ".png --scale 2 && " + convert + raw + ".png b.bas",
         shown + ".png: the image is 1280 x 960 pixels"},
        {"ulpa-view --check warning", view + "--check " + raw + ".bas", shown + ".bas: warning: with the point size 0",
         false},
        {"ulpa-sim --open FILE.png", view + "--png " + raw + "w.png && " + sim + "--open " + raw + "w.png end.txt",
         shown + "w.png: the image is 640 x 480 pixels but no screenshot of the editor"},
        {"ulpa-convert --size warning",
         convert + raw + ".bas " + raw + "c.png && " + convert + "--size 0 " + raw + "c.png " + raw + "c.bas",
         shown + "c.bas: warning: with the point size 0", false},
    };
#ifdef ULPA_WINDOW_BINARY
    cases.push_back({"ulpa FILE", std::string(ULPA_WINDOW_BINARY) + " " + raw + "/" + raw,
                     shown + "/" + shown + ": no such file, nor a folder " + shown + " to make it in"});
    cases.push_back({"ulpa FILE.png",
                     view + "--png " + raw + "w.png && " + std::string(ULPA_WINDOW_BINARY) + " " + raw + "w.png",
                     "; ulpa-convert --fit '" + shown + "w.png' '" + shown + "w.bas' makes a picture of it"});
    cases.push_back({"ulpa unknown option", std::string(ULPA_WINDOW_BINARY) + " --" + raw, "unknown option '--" + shown + "'"});
    cases.push_back({"ulpa --record", std::string(ULPA_WINDOW_BINARY) + " --record no/" + raw,
                     "cannot write the recording no/" + shown + ": "});
#endif
    for (const Case& c : cases) {
        Command r = run_command("n=$(printf 'bad\\n\\033[2J\\a'); " + c.command);
        EXPECT_EQ(r.exit_code != 0, c.fails) << c.what;
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.find_first_of("\x1b\x07"), std::string::npos) << c.what << ": " << r.err;
        // One line, and the hint after a bad command line: no line forged.
        const auto lines = std::count(r.err.begin(), r.err.end(), '\n');
        EXPECT_EQ(lines, r.err.find("Try '") != std::string::npos ? 2 : 1) << c.what << ": " << r.err;
    }
}

// Standard output on a full disk or past a file-size limit: help, the
// version and the transcript that do not reach it are reported, with exit
// code 1. The limit's signal is set aside before a program writes a byte, so
// that none of them ends unsaid (status 153).
TEST(ToolOutputs, StandardOutputThatCannotBeWrittenIsReported) {
    TempDir dir;
    write_scripts();
    const std::string sim = std::string(ULPA_SIM_BINARY);
    const std::string view = std::string(ULPA_VIEW_BINARY);
    const std::string convert = std::string(ULPA_CONVERT_BINARY);
    std::vector<std::pair<std::string, std::string>> cases = {
        {"ulpa-sim", sim + " --help"},
        {"ulpa-sim", sim + " --version"},
        {"ulpa-sim", sim + " --no-mouse end.txt"},  // the transcript
        {"ulpa-view", view + " --help"},
        {"ulpa-view", view + " --version"},
        {"ulpa-convert", convert + " --help"},
        {"ulpa-convert", convert + " --version"},
    };
#ifdef ULPA_WINDOW_BINARY
    cases.push_back({"ulpa", std::string(ULPA_WINDOW_BINARY) + " --help"});
    cases.push_back({"ulpa", std::string(ULPA_WINDOW_BINARY) + " --version"});
#endif
    struct Sink {
        const char* before;  // the shell's words before the command
        const char* after;   // and after it
        int error;
    };
    // Standard output already past the limit, so that every write to it fails
    // while standard error, a new file, has room for the message.
    const Sink sinks[] = {{"", " >/dev/full", ENOSPC},
                          {"head -c 600 /dev/zero >out.txt; ulimit -f 1; ", " >>out.txt", EFBIG}};
    for (const Sink& sink : sinks) {
        for (const auto& [program, command] : cases) {
            const std::string line = std::string("{ ") + sink.before + command + sink.after + "; }";
            Command r = run_command(line);
            EXPECT_EQ(r.exit_code, 1) << line;
            EXPECT_EQ(r.err, program + ": cannot write standard output: " + std::strerror(sink.error) + "\n") << line;
        }
    }
}

}  // namespace
}  // namespace ulpa::test
