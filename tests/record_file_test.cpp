// The file of ulpa --record: what it may not replace is refused before any
// window opens, and a write that fails ends the recording at a whole line,
// says so at once and is the exit status, without ending the editor.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "hosts/recorder.h"
#include "picture/writer.h"
#include "tests/harness.h"
#include "ulpa_version.h"

namespace ulpa::test {
namespace {

namespace fs = std::filesystem;

#ifdef ULPA_WINDOW_BINARY
// Without a display, a window that opened would end in the failure report
// (255): a refusal comes before it. `timeout` ends a wait that should not be.
std::string window_command(const std::string& shell_words) {
    return "env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 " + std::string(ULPA_WINDOW_BINARY) + " " + shell_words;
}

TEST(RecordFile, WhatTheRecordingMayNotReplaceIsRefusedBeforeAnyWindow) {
    const std::string picture = picture::picture_program(picture::Canvas{}, 5);
    struct Case {
        const char* what;
        std::string setup;  // shell words run first
        std::string args;
        int exit_code;
        std::string err;
    };
    const std::string overwrite = "would overwrite the picture ";
    const std::string cannot = "ulpa: cannot write the recording ";
    // Root gets past the file's mode to the recorder's own rule; anyone else
    // is stopped by the kernel first.
    const std::string read_only =
        ::geteuid() == 0 ? "read-only (its owner may not write it), even for root" : std::strerror(EACCES);
    const Case cases[] = {
        {"the ulpa.bas a plain run saves", "", "--record ulpa.bas", 2,
         "ulpa: --record ulpa.bas " + overwrite + "ulpa.bas\n"},
        {"ulpa.bas, not there yet", "rm ulpa.bas", "--record ulpa.bas", 2,
         "ulpa: --record ulpa.bas " + overwrite + "ulpa.bas\n"},
        {"FILE", "cp ulpa.bas a.bas", "--record a.bas a.bas", 2, "ulpa: --record a.bas " + overwrite + "a.bas\n"},
        {"FILE, not there yet", "", "--record new.bas new.bas", 2, "ulpa: --record new.bas " + overwrite + "new.bas\n"},
        {"another name of ulpa.bas", "ln ulpa.bas hard.txt", "--record hard.txt", 2,
         "ulpa: --record hard.txt " + overwrite + "ulpa.bas\n"},
        {"a link to ulpa.bas", "ln -s ulpa.bas link.txt", "--record link.txt", 2,
         "ulpa: --record link.txt " + overwrite + "ulpa.bas\n"},
        {"a read-only file, for root too", "echo kept >ro.txt; chmod 444 ro.txt", "--record ro.txt", 1,
         cannot + "ro.txt: " + read_only + "\n"},
        {"a FIFO nobody reads", "mkfifo fifo", "--record fifo", 1, cannot + "fifo: not a regular file\n"},
        {"a FIFO someone reads", "mkfifo fifo; exec 3<>fifo", "--record fifo", 1, cannot + "fifo: not a regular file\n"},
        {"a device", "", "--record /dev/full", 1, cannot + "/dev/full: not a regular file\n"},
        {"a link to nothing", "ln -s nowhere/s.txt dangling", "--record dangling", 1,
         cannot + "dangling: a link to nothing\n"},
        {"a folder", "mkdir folder", "--record folder", 1, cannot + "folder: Is a directory\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        put_file("ulpa.bas", picture);
        const Command r = run_command("{ " + c.setup + (c.setup.empty() ? "" : "; ") + window_command(c.args) + "; }");
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(fs::exists("ulpa.bas") ? read_file("ulpa.bas") : picture, picture) << c.what;
        EXPECT_EQ(fs::exists("ro.txt") ? read_file("ro.txt") : "kept\n", "kept\n") << c.what;
        EXPECT_FALSE(fs::exists("new.bas") || fs::exists("nowhere")) << c.what << ": a file was left behind";
    }
}

// A new name, and a regular file that its owner may write, emptied: taken,
// and the header written before the window opens (here, without a display,
// it cannot: the failure report follows).
TEST(RecordFile, ANewNameOrAWritableFileIsTaken) {
    TempDir dir;
    put_file("old.txt", "an old recording, longer than the new header will be, by far; by far\n");
    for (const char* name : {"new.txt", "old.txt"}) {
        const Command r = run_command(window_command(std::string("--record ") + name + " pic.bas"));
        EXPECT_EQ(r.exit_code, 255) << name << ": " << r.err;
        EXPECT_EQ(read_file(name), "# recorded by ulpa " ULPA_VERSION "; replay it with ulpa-sim\nnew pic.bas\n") << name;
    }
}
#endif

// A write past what the disk takes (here a file-size limit): the recording
// keeps its whole lines only, says so once on standard error, and takes no
// more, while the session goes on.
TEST(RecordFile, AFailedWriteEndsTheRecordingAtAWholeLineAndSaysSo) {
    TempDir dir;
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &before), 0);
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit saved = limit;
    std::string err;
    bool failed = false;
    {
        hosts::FileScript script("ulpa");
        std::string error;
        const std::string pictures[] = {"ulpa.bas"};
        ASSERT_EQ(script.open("s.txt", pictures, error), hosts::FileScript::Opened::Yes) << error;
        limit.rlim_cur = 1000;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        testing::internal::CaptureStderr();
        for (int i = 0; i < 100; ++i) script.write("mouse " + std::to_string(100 + i) + " 200 1\npass 3\n");
        err = testing::internal::GetCapturedStderr();
        failed = script.failed();
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        script.write("key Esc\n");  // room again, but the recording has ended
    }
    ::sigaction(SIGXFSZ, &before, nullptr);
    EXPECT_TRUE(failed);
    EXPECT_EQ(err, "ulpa: the recording s.txt could not be written (File too large): it ends here, and the session "
                   "goes on\n");
    const std::string kept = read_file("s.txt");
    EXPECT_GT(kept.size(), 900u);
    EXPECT_LE(kept.size(), 1000u);
    EXPECT_EQ(kept.back(), '\n');
    EXPECT_EQ(kept.substr(kept.size() - 7), "pass 3\n") << "a pair of lines is written whole or not at all";
}

}  // namespace
}  // namespace ulpa::test
