// The mouse driver and the editor's access to it, the event loop's key
// handling, and the promise that the running loop allocates nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "editor/record.h"
#include "editor/state.h"
#include "hosts/input_queue.h"
#include "machine/keys.h"
#include "machine/machine.h"
#include "machine/null_host.h"
#include "runtime/program.h"
#include "runtime/interrupt.h"
#include "runtime/screen.h"
#include "session/recovery.h"
#include "session/session.h"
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
    hosts::sim::Options o;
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

// `Base` on a disk that takes every file whole and keeps none of it; each
// file closed is an export.
template <class Base>
class TakingDisk : public Base {
public:
    using Base::Base;
    int exports = 0;

    int file_create(std::string_view, int& handle) override {
        handle = 5;
        return 0;
    }
    int file_write(int, const std::uint8_t*, std::size_t size, std::size_t& written) override {
        written = size;
        return 0;
    }
    int file_close(int) override {
        ++exports;
        return 0;
    }
};

// A host like the window, without one: its events go through the window's
// input queue into the machine's keyboard buffer, and it makes them up as the
// program asks, allocating nothing itself. In the loop it moves and clicks the
// mouse with a key after each move, or a burst of keys at once; each of the two
// exports gets its share of keys at the prompt, typing and deleting, then Enter;
// then Esc.
class TypingHost : public TakingDisk<machine::Host> {
public:
    TypingHost(int loop_keys, int prompt_keys) : loop_left_(loop_keys), prompt_keys_(prompt_keys) {}

    int keys = 0;

    bool open_display(machine::Machine&) override { return true; }
    void close_display(const machine::Machine&) override {}
    void input(machine::Machine& pc, machine::Need need) override {
        switch (need) {
            case machine::Need::MouseSample: {
                if (queue_.empty() && !machine::keys_waiting(pc)) next_in_the_loop();
                hosts::MouseState sample;
                queue_.take(pc, sample);
                break;
            }
            case machine::Need::Key:
                if (queue_.empty()) next_at_the_prompt();
                queue_.collapse(pc);
                break;
            case machine::Need::Pause:
                queue_.collapse(pc);
                break;
        }
    }
    void console_out(std::uint8_t) override {}
    void beep() override {}

private:
    static constexpr int kBurst = 150;

    void key(machine::KeyPair k) {
        queue_.key(k);
        ++keys;
    }
    void next_in_the_loop() {
        ++round_;
        if (loop_left_ > 0) {
            const int n = std::min(kBurst, loop_left_);
            loop_left_ -= n;
            for (int i = 0; i < n; ++i) {
                if (round_ % 2) queue_.mouse({100 + (round_ + i) % 400, 100 + i % 300, static_cast<std::uint16_t>(i % 2)});
                key(machine::key_for_char('x'));  // no effect in the loop
            }
        } else if (exports_asked_ < 2) {
            ++exports_asked_;
            prompt_left_ = prompt_keys_;
            key(machine::key_for_char('s'));
        } else {
            key(*machine::key_by_name("Esc"));
        }
    }
    void next_at_the_prompt() {
        if (prompt_left_ == 0) {
            key(*machine::key_by_name("Enter"));
            return;
        }
        const int n = std::min(kBurst, prompt_left_);
        prompt_left_ -= n;
        for (int i = 0; i < n; ++i) key(i % 2 ? *machine::key_by_name("Backspace") : machine::key_for_char('7'));
    }

    hosts::InputQueue queue_;
    int loop_left_, prompt_keys_, prompt_left_ = 0;
    int exports_asked_ = 0, round_ = 0;
};

// The same two exports and the same end, with a few keys or some thousands at
// the prompt and in the loop: keys typed ahead wait in a fixed buffer, so the
// run allocates no more for more keys.
TEST(EventLoop, TypingAllocatesNothing) {
    struct Run {
        long allocations;
        int keys, exports, exit_code;
    };
    auto run = [](int loop_keys, int prompt_keys) {
        TypingHost host(loop_keys, prompt_keys);
        machine::Machine pc(host);
        const long before = allocations.load();
        const int exit_code = editor::run(pc, {});
        return Run{allocations.load() - before, host.keys, host.exports, exit_code};
    };
    const Run few = run(10, 10);
    const Run many = run(6000, 3000);
    for (const Run& r : {few, many}) {
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.exports, 2);
    }
    EXPECT_EQ(few.keys, 10 + 2 * (1 + 10 + 1) + 1);
    EXPECT_EQ(many.keys, 6000 + 2 * (1 + 3000 + 1) + 1);
    EXPECT_EQ(few.allocations, many.allocations);
}

// A host that paints and undoes at the editor's pace, one event per mouse
// sample: each round picks a colour, paints a stroke of two cells, lets go,
// and then undoes, redoes or goes on; after the last round, Esc.
class StrokeHost : public machine::NullHost {
public:
    explicit StrokeHost(int rounds) : rounds_(rounds) {}

    int strokes = 0;

    void input(machine::Machine& pc, machine::Need need) override {
        if (need != machine::Need::MouseSample) return machine::NullHost::input(pc, need);
        const int round = step_ / kSteps, at = step_ % kSteps;
        ++step_;
        if (round >= rounds_) {
            machine::type_key(pc, *machine::key_by_name("Esc"));
            return;
        }
        const int colour = round % 15 + 1;
        const int x = 5 + round * 10 % 630, y = 45 + round / 63 % 40 * 10;
        switch (at) {
            case 0: machine::move_mouse(pc, 40 * colour + 20, 20, 1); break;
            case 1: machine::move_mouse(pc, x, y, 1); break;
            case 2: machine::move_mouse(pc, x + 10, y, 1); break;
            case 3:
                machine::move_mouse(pc, x + 10, y, 0);
                ++strokes;
                break;
            case 4:
                if (round % 3 == 0) machine::type_key(pc, *machine::key_by_name("Ctrl+Z"));
                if (round % 3 == 1) machine::type_key(pc, *machine::key_by_name("Ctrl+Y"));
                break;
        }
    }

private:
    static constexpr int kSteps = 5;
    int rounds_, step_ = 0;
};

// With --undo the history is taken once as the editor starts: a few strokes
// and some thousands (more than it holds, so the oldest are dropped) allocate
// the same; without the option it is not taken at all.
TEST(EventLoop, UndoAllocatesOnlyAtTheStart) {
    auto run = [](int rounds, bool undo) {
        StrokeHost host(rounds);
        machine::Machine pc(host);
        editor::Start start;
        start.undo = undo;
        const long before = allocations.load();
        EXPECT_EQ(editor::run(pc, start), 0);
        EXPECT_EQ(host.strokes, rounds);
        return allocations.load() - before;
    };
    const long few = run(10, true);
    const long many = run(3000, true);
    EXPECT_EQ(few, many);
    EXPECT_GT(few, run(10, false));
}

// The session as a host keeps it: a look at every mouse sample, and after
// each round a save (S, 5, Enter) to a disk that takes everything, so that
// the title changes and a notice is written each time. Made before the run,
// it allocates nothing however many strokes and saves follow.
class SavingHost : public TakingDisk<StrokeHost> {
public:
    SavingHost(int rounds, session::Session& session) : TakingDisk(rounds), session_(session) {}
    int saves = 0;

    void input(machine::Machine& pc, machine::Need need) override {
        if (need == machine::Need::Key) {
            machine::type_key(pc, answer_++ % 2 == 0 ? machine::key_for_char('5') : *machine::key_by_name("Enter"));
            return;
        }
        if (need == machine::Need::MouseSample) {
            if (session_.look().saved) ++saves;
            if (++samples_ % 5 == 4) {
                machine::type_key(pc, machine::key_for_char('s'));
                return;
            }
        }
        StrokeHost::input(pc, need);
    }
private:
    session::Session& session_;
    int answer_ = 0;
    long samples_ = 0;
};

// A recovery's store that takes the picture into room of its own, as the
// host's storage would hand it on: what the keeper does costs no allocation.
class CountingStore : public session::RecoveryStore {
public:
    bool keep(std::string_view program, std::string&) override {
        ++keeps;
        bytes = program.size();
        return true;
    }
    void drop() override { ++drops; }
    long keeps = 0, drops = 0;
    std::size_t bytes = 0;
};

TEST(EventLoop, TheSessionAllocatesNothingAfterItsStart) {
    auto run = [](int rounds) {
        session::Session session("ulpa", editor::record);
        session.edit("cat.bas", true);
        CountingStore store;
        session::Recovery recovery(store, "ulpa --recover cat.bas brings it back");
        session.keep_with(&recovery);
        SavingHost host(rounds, session);
        machine::Machine pc(host);
        editor::Start start;
        start.undo = true;
        const long before = allocations.load();
        EXPECT_EQ(editor::run(pc, start), 0);
        EXPECT_GT(host.saves, rounds / 2);
        EXPECT_EQ(host.saves, host.exports);
        EXPECT_NE(std::string(session.saved_notice()), "");
        // Strokes kept between the saves, each save dropping what was kept.
        EXPECT_GT(store.keeps, rounds / 2);
        EXPECT_GT(store.drops, rounds / 2);
        EXPECT_GT(store.bytes, 8000u);
        return allocations.load() - before;
    };
    EXPECT_EQ(run(10), run(1000));
}

}  // namespace
}  // namespace ulpa::test
