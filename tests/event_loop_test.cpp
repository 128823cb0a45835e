// The mouse driver and the editor's access to it, the event loop's key
// handling, and the promise that the running loop allocates nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "editor/state.h"
#include "runtime/interrupt.h"
#include "runtime/screen.h"
#include "tests/harness.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t n) {
    ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace ulpa::test {
namespace {

using runtime::RegisterBlock;

TEST(SoftwareInterrupt, NumberOutsideByteRangeIssuesNothing) {
    static int results[3];
    static RegisterBlock out;
    run_entry(
        [] {
            RegisterBlock in{};
            out = RegisterBlock{1, 2, 3, 4, 5, 6, 7, 8};
            results[0] = runtime::software_interrupt(256, in, out);
            results[1] = runtime::software_interrupt(-1, in, out);
            results[2] = runtime::software_interrupt(0x33, in, out);
        },
        "");
    EXPECT_EQ(results[0], -1);
    EXPECT_EQ(results[1], -1);
    EXPECT_EQ(results[2], 0x33);
    EXPECT_EQ(out.ax, -1);  // function 0 of an installed driver
}

TEST(MouseDriver, WithoutDriverFunctionZeroLeavesAxAsGiven) {
    platform::sim::Options o;
    o.no_mouse = true;
    run_entry([] { editor::mouse_reset(); }, "", o);
    EXPECT_EQ(editor::state.mouse_present, 0);
}

TEST(MouseDriver, PositionHeldWithinTheRanges) {
    struct Case {
        int x, y;
        int want_x, want_y;
    };
    const std::vector<Case> cases = {{100, 200, 100, 200}, {700, -5, 639, 0},   {-1, 480, 0, 479},
                                     {639, 479, 639, 479}, {32767, 32767, 639, 479}};
    for (const Case& c : cases) {
        run_entry(
            [] {
                editor::mouse_reset();
                editor::mouse_limits(0, 639, 0, 479);
                editor::mouse_status();
            },
            "mouse " + std::to_string(c.x) + " " + std::to_string(c.y) + " 5\npass\n");
        EXPECT_EQ(editor::state.x, c.want_x) << c.x;
        EXPECT_EQ(editor::state.y, c.want_y) << c.y;
        EXPECT_EQ(editor::state.buttons, 5);
    }
}

TEST(MouseDriver, NarrowerRangesAreHonoured) {
    run_entry(
        [] {
            editor::mouse_reset();
            editor::mouse_limits(100, 200, 50, 60);
            editor::mouse_status();
        },
        "mouse 0 479\npass\n");
    EXPECT_EQ(editor::state.x, 100);
    EXPECT_EQ(editor::state.y, 60);
}

TEST(EventLoop, InBlockKeepsUnusedFieldsZero) {
    SimRun r = run_editor("mouse 30 300 1\npass 3\nkey Esc\npass\n");
    EXPECT_EQ(r.exit_code, 0);
    const RegisterBlock& in = editor::state.in;
    EXPECT_EQ(in.ax, 3);
    EXPECT_EQ(in.bx, 0);
    EXPECT_EQ(in.bp, 0);
    EXPECT_EQ(in.si, 0);
    EXPECT_EQ(in.di, 0);
    EXPECT_EQ(in.flags, 0);
    EXPECT_EQ(in.cx, 0);    // left from function 8's ymin
    EXPECT_EQ(in.dx, 479);  // and ymax
    EXPECT_EQ(editor::state.mouse_present, -1);
}

TEST(EventLoop, OtherKeysAreTakenOnePerPassAndIgnored) {
    TempDir dir;
    // Six keys before Esc: if each pass takes one, the program is still
    // running after six passes, and the dump between them is written.
    SimRun r = run_editor("key x\nkey Enter\nkey Space\nkey F1\nkey Up\nkey code 224 80\nkey Esc\n"
                          "pass 6\ndump six.txt\npass 10\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(r.script_ended);
    EXPECT_TRUE(std::filesystem::exists("six.txt"));
    EXPECT_EQ(r.transcript, "");
    EXPECT_FALSE(std::filesystem::exists("ulpa.bas"));

    SimRun early = run_editor("key x\nkey Esc\npass 6\ndump never.txt\npass\n");
    EXPECT_EQ(early.exit_code, 0);
    EXPECT_FALSE(std::filesystem::exists("never.txt"));  // the program ended first
}

TEST(EventLoop, WithoutEscTheScriptRunsOut) {
    SimRun r = run_editor("mouse 5 5\npass 100\n");
    EXPECT_TRUE(r.script_ended);
}

// Two runs whose scripts differ only in how many passes they grant: if the
// loop allocated anything per pass, the longer run would allocate more.
TEST(EventLoop, RunningLoopAllocatesNothing) {
    auto count = [](int passes) {
        std::string n = std::to_string(passes);
        std::string script = "mouse 100 100\npass " + n + "\nmouse 300 20 1\npass " + n + "\nmouse 320 300 1\npass " + n +
                             "\nmouse 330 310 2\npass " + n + "\nmouse 640 480 3\npass " + n + "\nkey Esc\npass\n";
        script.resize(400, ' ');  // the same script length for both runs
        std::string copy = script;
        long before = allocations.load();
        SimRun r = run_editor(copy);
        EXPECT_EQ(r.exit_code, 0);
        return allocations.load() - before;
    };
    long few = count(10);
    long many = count(20000);
    EXPECT_EQ(few, many);
}

}  // namespace
}  // namespace ulpa::test
