// Start-up, the no-mouse path, the failure report and the end of the program,
// through the whole editor on the simulated PC.
#include <gtest/gtest.h>

#include <string>

#include "machine/null_host.h"
#include "runtime/end.h"
#include "runtime/error.h"
#include "runtime/pc.h"
#include "runtime/program.h"
#include "runtime/screen.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

// The run gets an empty script, so the program has to print and end without a key; had it put the
// closing question, that text would show in the transcript compared below.
TEST(NoMouse, PrintsTheMessageAndEndsNormally) {
    hosts::sim::Options o;
    o.no_mouse = true;
    SimRun r = run_editor("", o);
    EXPECT_EQ(r.exit_code, 0);
    // Each hex escape takes in the hex digits that follow it; the blank after \x84 and the y after
    // \x94 end them, so the literal needs no splitting.
    EXPECT_EQ(r.transcript, "Hiirt\x84 ei l\x94ytynyt!\r\n");
    // The message's glyphs stand in row 1, columns 1..19; nothing else is drawn.
    int lit = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (r.pixel(x, y)) {
                ++lit;
                // 19 columns of 8 pixels reach x = 151, and one text row of 16 lines reaches y =
                // 15.
                EXPECT_LT(x, 152);
                EXPECT_LT(y, 16);
                EXPECT_EQ(r.pixel(x, y), 15);
            }
    // The checks in the loop run for lit pixels only, so a blank screen would pass them; this
    // count rules that out.
    EXPECT_GT(lit, 100);
    EXPECT_EQ(r.pc->adapter().mode, machine::kTextMode);
}

TEST(NoVga, ReportsIllegalFunctionCallAndWaitsForAKey) {
    hosts::sim::Options o;
    o.no_vga = true;
    // The script's one key answers the closing question; the next test, which types none, runs out
    // of script there instead.
    SimRun r = run_editor("key x\n", o);
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.transcript,
              "\r\nIllegal function call in line 0 of module ULPA     at address 0F4B:2A1C\r\n"
              "\r\nHit any key to return to system\r\n");
}

TEST(NoVga, WithoutAKeyTheScriptRunsOut) {
    hosts::sim::Options o;
    o.no_vga = true;
    SimRun r = run_editor("pass 5\n", o);
    EXPECT_TRUE(r.script_ended);
}

TEST(Esc, EndsWithExitCodeZero) {
    SimRun r = run_editor("key Esc\npass\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.transcript, "");
    EXPECT_EQ(r.pc->adapter().mode, machine::kTextMode);
}

TEST(NoVga, FinalDumpIsWrittenAllBlack) {
    TempDir dir;
    hosts::sim::Options o;
    o.no_vga = true;
    o.final_dump = "f.txt";
    SimRun r = run_editor("key x\n", o);
    EXPECT_EQ(r.exit_code, 255);
    std::string dump = read_file("f.txt");
    // 480 rows of 640 digits, each with its line end: 307680 characters.
    EXPECT_EQ(dump.size(), 480u * 641u);
    EXPECT_EQ(dump.find_first_not_of("0\n"), std::string::npos);
}

TEST(EndSequence, BreakCheckingIsOffWhileRunningAndRestoredAtTheEnd) {
    // Static, so that the lambda can set it without a capture. It starts as true, so an entry that
    // never ran fails the first check.
    static bool during = true;
    SimRun r = run_entry([] { during = runtime::pc().ctrl_break_checking(); }, "");
    EXPECT_FALSE(during);
    EXPECT_TRUE(r.pc->ctrl_break_checking());
}

TEST(EndSequence, FailureClosesTheGraphicsScreen) {
    SimRun r = run_entry(
        [] {
            // The screen is put into graphics first, so that the text mode found afterwards shows
            // the failure path switching it back.
            runtime::set_screen_mode();
            runtime::fail(runtime::Error::DiskFull);
        },
        "key Enter\n");
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.pc->adapter().mode, machine::kTextMode);
    // Twelve characters are the line end (2) and "Disk full " (10); the line, module and address
    // after them are left out of the comparison.
    EXPECT_EQ(r.transcript.substr(0, 12), "\r\nDisk full ");
}


// A host whose display goes away at one of the waits of the end's question,
// as a window does whose X server dies there.
class LostAtTheQuestion : public machine::NullHost {
public:
    explicit LostAtTheQuestion(machine::Need at) : at_(at) {}
    void input(machine::Machine& pc, machine::Need need) override {
        if (need == at_) {
            // The console is redirected before the throw, because the throw leaves this function.
            // Waits for another need go to NullHost, so a loss set for Key lets an earlier Pause
            // through.
            machine::redirect_console(pc);
            throw machine::HostLost{};
        }
        machine::NullHost::input(pc, need);
    }
    void console_out(std::uint8_t byte) override { transcript += static_cast<char>(byte); }
    std::string transcript;

private:
    machine::Need at_;
};

TEST(EndSequence, ADisplayLostAtTheQuestionEndsWithAReportAnd255) {
    const std::string question = "\r\nHit any key to return to system\r\n";
    const std::string disk_full = "\r\nDisk full in line 0 of module ULPA     at address 0F4B:352E\r\n";
    // The same report, address included, as the one for a missing VGA above: a lost display ends
    // as an illegal function call.
    const std::string lost = "\r\nIllegal function call in line 0 of module ULPA     at address 0F4B:2A1C\r\n";
    struct Case {
        const char* name;
        // A plain function pointer; the lambdas below convert to it because they capture nothing.
        void (*end)();
        machine::Need at;
        std::string transcript;
    };
    const Case cases[] = {
        // The failure's own report stands; the loss adds none.
        {"a failure, lost in the pause", [] { runtime::fail(runtime::Error::DiskFull); }, machine::Need::Pause,
         disk_full + question},
        {"a failure, lost in the key wait", [] { runtime::fail(runtime::Error::DiskFull); }, machine::Need::Key,
         disk_full + question},
        // *Break* ends without a report and with 0: the loss fails it.
        {"*Break*, lost in the pause", [] { runtime::break_end(); }, machine::Need::Pause, "*Break*" + question + lost},
        {"*Break*, lost in the key wait", [] { runtime::break_end(); }, machine::Need::Key, "*Break*" + question + lost},
    };
    // Host and machine are made anew for each case, since the transcript only grows and the mode
    // must come from that case's own ending.
    for (const Case& c : cases) {
        LostAtTheQuestion host(c.at);
        machine::Machine pc{host};
        EXPECT_EQ(runtime::run_program(pc, "ULPA", c.end), 255) << c.name;
        EXPECT_EQ(host.transcript, c.transcript) << c.name;
        EXPECT_EQ(pc.adapter().mode, machine::kTextMode) << c.name;
    }
}

}  // namespace
}  // namespace ulpa::test
