// A long session on the simulated PC: a million passes of painting, picking
// and pointer moves over the whole screen, with a hundred exports between
// them. Every exported file must hold the picture as it stood at that export,
// and the process must not grow after start-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <random>
#include <sstream>
#include <string_view>

#include "editor/state.h"
#include "runtime/number_text.h"
#include "runtime/program.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

constexpr int kExports = 100;
constexpr int kMovesPerExport = 100;
constexpr int kPassesPerMove = 100;  // 100 x 100 x 100: a million passes
constexpr int kSettled = 20;         // the export after which nothing may grow

// A size field of /proc/self/status ("VmHWM:", "RssAnon:"), in kB.
long status_kb(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    return -1;
}

// What the process holds of its own: heap bytes in use and anonymous resident
// memory. Pages of the program's code and libraries are left out on purpose:
// a branch first taken late in the run (the point-size prompt's refusal, a
// corner of the screen) faults in its page then, and which page that is moves
// with every change to the binary's layout.
struct Held {
    std::size_t heap_bytes = 0;
    long anon_kb = 0;
    bool operator==(const Held&) const = default;
};
Held held_now() {
    const struct mallinfo2 mi = mallinfo2();
    return {mi.uordblks + mi.hblkhd, status_kb("RssAnon:")};
}

// The sim host, checking each file as it is closed: the picture is on the
// screen then, without the arrow, which comes back only after the close.
class CheckingHost : public hosts::sim::SimHost {
public:
    using SimHost::SimHost;
    machine::Machine* pc = nullptr;
    std::vector<runtime::Real> answers;
    int exports = 0;
    Held settled, last;  // at export kSettled, and at the last
    long peak_kb = 0;

    int file_close(int handle) override {
        int code = SimHost::file_close(handle);
        EXPECT_EQ(code, 0);
        check(read_file("ulpa.bas"));
        ++exports;
        // The first exports each take their own ways through the libraries
        // (the first makes ulpa.bas, the second replaces it, the eighth is the
        // second to refuse an answer), and the allocator's per-thread cache,
        // whose freed blocks count as in use, fills at its own pace, which
        // moves with any change to the order of allocations; from the
        // twentieth on nothing may grow, for 80 exports.
        if (exports >= kSettled) (exports == kSettled ? settled : last) = held_now();
        peak_kb = status_kb("VmHWM:");
        return code;
    }

private:
    void check(const std::string& file) {
        std::istringstream in(file);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        ASSERT_EQ(lines.size(), 53u);
        const auto size = runtime::number_text(answers.at(static_cast<std::size_t>(exports)));
        EXPECT_EQ(lines[1], "pistekoko =" + std::string(size.view()) + " \r");
        for (int r = 0; r < 44; ++r) {
            std::string want = "DATA ";
            for (int c = 0; c < 64; ++c) {
                int v = pc->adapter().at(10 * c, 40 + 10 * r);
                want += static_cast<char>('0' + v / 10);
                want += static_cast<char>('0' + v % 10);
                if (c < 63) want += ',';
            }
            ASSERT_EQ(lines[static_cast<std::size_t>(9 + r)], want + "\r") << "export " << exports << " row " << r;
        }
    }
};

TEST(Soak, MillionPassesHundredExports) {
    TempDir dir;
    std::mt19937 rng(20261224);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int buttons[] = {0, 1, 1, 1, 2, 3, 4, 0};
    std::vector<runtime::Real> answers;
    std::string script;
    for (int e = 0; e < kExports; ++e) {
        for (int m = 0; m < kMovesPerExport; ++m) {
            // Corners and edges as well as the middle of the screen.
            int x = pick(0, 9) == 0 ? pick(0, 1) * 639 : pick(-20, 660);
            int y = pick(0, 9) == 0 ? pick(0, 1) * 479 : pick(-20, 500);
            script += "mouse " + std::to_string(x) + " " + std::to_string(y) + " " +
                      std::to_string(buttons[pick(0, 7)]) + "\npass " + std::to_string(kPassesPerMove) + "\n";
        }
        runtime::Real size = static_cast<runtime::Real>(pick(1, 10));
        answers.push_back(size);
        // A rejected answer now and then, so that the prompt is asked again.
        if (e % 7 == 0) script += "key s\npass\ntype 3,5\nkey Enter\n";
        else script += "key s\npass\n";
        script += "type " + std::to_string(static_cast<int>(size)) + "\nkey Enter\npass\n";
    }
    script += "key Esc\npass\n";

    std::istringstream script_input(script);
    CheckingHost host(script_input, {}, nullptr);
    host.answers = answers;
    machine::Machine pc(host, host.fitting());
    host.pc = &pc;
    const int code = editor::run(pc, {});

    EXPECT_EQ(code, 0);
    EXPECT_EQ(host.exports, kExports);
    std::printf("[ soak     ] heap in use %zu bytes and anonymous memory %ld kB at export %d, %zu bytes and %ld kB at "
                "the last; peak resident set %ld kB\n",
                host.settled.heap_bytes, host.settled.anon_kb, kSettled, host.last.heap_bytes, host.last.anon_kb,
                host.peak_kb);
    EXPECT_EQ(host.last.heap_bytes, host.settled.heap_bytes) << "the heap grew while the editor ran";
    EXPECT_EQ(host.last.anon_kb, host.settled.anon_kb) << "the process grew while the editor ran";
}

}  // namespace
}  // namespace ulpa::test
