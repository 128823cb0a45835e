// Faults injected into every DOS call of the export, and a disk that fills
// at every point of the file: each run must end with its report and exit code
// 255, keep the old ulpa.bas byte for byte, and leave no other file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/file.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

namespace fs = std::filesystem;

// Runs a whole export through the simulated host while its file calls fail or its disk runs short,
// and compares what is left with what was there before. Most tests go through
// expect_failed_export, which owns the directory, the old file and the checks, so a test supplies
// just the fault, the expected message and a label. line_ends gives the disk sizes worth trying.
// One test needs the export to succeed, and the last repeats a few faults through the separate
// program and its command line.
constexpr char kExport[] = "key s\npass\ntype 5\nkey Enter\npass\nkey x\n";
constexpr std::size_t kFileSize = 8914;  // an empty canvas with the answer 5

// Built once and shared, because the sweeps compare it in hundreds of runs. Its 11790 bytes are
// more than the 8914 of the new file, so an overwrite in place would show even if it ran to the
// end.
const std::string& old_file() {
    static const std::string bytes = [] {
        std::string s;
        for (int i = 0; i < 700; ++i) s += "OLD PICTURE " + std::to_string(i) + "\r\n";
        return s;
    }();
    return bytes;
}

// Runs one export in a fresh directory holding the old file, and checks what
// every failing run must leave.
void expect_failed_export(const hosts::sim::Options& options, std::string_view message, const std::string& what) {
    TempDir dir;
    std::ofstream("ulpa.bas", std::ios::binary) << old_file();
    SimRun r = run_editor(kExport, options);
    EXPECT_EQ(r.exit_code, 255) << what;
    const std::string head = "\r\n" + std::string(message) + " in line 0 of module ULPA     at address ";
    const auto at = r.transcript.find(head);
    EXPECT_NE(at, std::string::npos) << what << ": " << r.transcript;
    // Without a match, at is npos, and adding to it would wrap round to a meaningless offset. The
    // nine characters skipped are the address itself, which is not checked.
    if (at != std::string::npos) {
        EXPECT_EQ(r.transcript.substr(at + head.size() + 9), "\r\n\r\nHit any key to return to system\r\n") << what;
    }
    EXPECT_EQ(read_file("ulpa.bas"), old_file()) << what;
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1) << what << ": a stray file was left";
}

// The byte counts at which a line of the file ends, and the file's end.
std::vector<std::size_t> line_ends() {
    std::vector<std::size_t> ends;
    std::size_t at = 0;
    // Each length gains 2 for its CR and LF, so the header ends at 11, 27, 44, 63, 79, 182, 192,
    // 200 and 202. The 44 equal rows of 198 bytes then bring 202 up to 8914.
    for (std::size_t len : {9, 14, 15, 17, 14, 101, 8, 6, 0}) ends.push_back(at += len + 2);
    for (int r = 0; r < 44; ++r) ends.push_back(at += 198);
    return ends;
}

TEST(FaultSweep, LineEndsAddUpToTheWholeFile) {
    auto ends = line_ends();
    ASSERT_EQ(ends.size(), 53u);
    EXPECT_EQ(ends.back(), kFileSize);
}

TEST(FaultSweep, DiskFillingAtEveryLineBoundaryAndBetween) {
    std::vector<std::size_t> sizes = {0, 1, 2, kFileSize - 1};
    // One byte either side of an end splits the CR LF pair or starts the next line. Sizes of 8914
    // and more are dropped, since the export would then succeed.
    for (std::size_t end : line_ends())
        for (std::size_t s : {end - 1, end, end + 1})
            if (s < kFileSize) sizes.push_back(s);
    for (std::size_t s = 3; s < kFileSize; s += 211) sizes.push_back(s);
    for (std::size_t free : sizes) {
        hosts::sim::Options o;
        o.disk_free = free;
        expect_failed_export(o, "Disk full", "disk free " + std::to_string(free));
    }
}

TEST(FaultSweep, ADiskWithExactlyEnoughRoomTakesTheFile) {
    TempDir dir;
    std::ofstream("ulpa.bas", std::ios::binary) << old_file();
    hosts::sim::Options o;
    o.disk_free = kFileSize;
    SimRun r = run_editor("key s\npass\ntype 5\nkey Enter\npass\nkey Esc\npass\n", o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file("ulpa.bas").size(), kFileSize);
}

TEST(FaultSweep, EveryDosErrorOfEveryCall) {
    struct Call {
        const char* name;
        runtime::FileOp op;
        // A pointer to member lets one loop set a different option for each call.
        std::optional<int> hosts::sim::Options::*slot;
    };
    const Call calls[] = {{"create", runtime::FileOp::Create, &hosts::sim::Options::fail_create},
                          {"write", runtime::FileOp::Write, &hosts::sim::Options::fail_write},
                          {"close", runtime::FileOp::Close, &hosts::sim::Options::fail_close}};
    for (const Call& call : calls) {
        for (int code = 1; code <= 90; ++code) {
            hosts::sim::Options o;
            o.*call.slot = code;
            // The expected text comes from the same mapping the program uses, so this sweep checks
            // how a failure is carried out, not the wording.
            expect_failed_export(o, runtime::message(runtime::file_error(call.op, code)),
                                 std::string(call.name) + ":" + std::to_string(code));
        }
    }
}

TEST(FaultSweep, ThroughTheSimBinary) {
    struct Case {
        const char* args;
        const char* message;
    };
    for (Case c : {Case{"--dos-fail create:3", "Path not found"}, Case{"--dos-fail write:19", "Permission denied"},
                   Case{"--dos-fail close:29", "Device fault"}, Case{"--disk-free 4000", "Disk full"}}) {
        TempDir dir;
        std::ofstream("ulpa.bas", std::ios::binary) << old_file();
        Command run = run_sim_binary(std::string(c.args) + " script.txt", kExport);
        EXPECT_EQ(run.exit_code, 255) << c.args;
        EXPECT_NE(run.out.find(std::string("\r\n") + c.message + " in line 0 of module ULPA"), std::string::npos)
            << c.args;
        EXPECT_EQ(read_file("ulpa.bas"), old_file()) << c.args;
        // The script lies in the same directory and would count as a second entry.
        fs::remove("script.txt");
        int entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
        EXPECT_EQ(entries, 1) << c.args;
    }
}

}  // namespace
}  // namespace ulpa::test
