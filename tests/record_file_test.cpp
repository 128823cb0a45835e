// The file of ulpa --record: what it may not replace is refused before any
// window opens, and a write that fails ends the recording at a whole line,
// says so at once and is the exit status, without ending the editor.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "hosts/recorder.h"
#include "picture/writer.h"
#include "tests/harness.h"
#include "ulpa_version.h"

namespace ulpa::test {
namespace {

namespace fs = std::filesystem;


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
        ASSERT_EQ(script.open("s.txt", "ulpa.bas", error), hosts::FileScript::Opened::Yes) << error;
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
