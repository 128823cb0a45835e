// What the tools write besides ulpa.bas (the sim's shots and dumps, the
// viewer's PNG) replaces a file only when whole: a write that fails leaves the
// old file, or none, and the message names the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
        {"ulpa-sim shot", sim + "shot.txt", 2},
        {"ulpa-sim dump", sim + "dump.txt", 2},
        {"ulpa-sim --final-dump", sim + "--final-dump out.file end.txt", 2},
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
        // A file size limit fails the write the way a full disk does.
        Command r = run_command("ulimit -f 1; " + o.command);
        EXPECT_EQ(r.exit_code, o.failure_code) << o.what << ": " << r.err;
        EXPECT_NE(r.err.find("out.file: "), std::string::npos) << o.what << ": " << r.err;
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

}  // namespace
}  // namespace ulpa::test
