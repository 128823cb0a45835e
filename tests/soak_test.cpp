// A long session on the simulated PC: a million passes of painting, picking
// and pointer moves over the whole screen, with a hundred exports between
// them. Every exported file must hold the picture as it stood at that export,
// and the process must not grow after start-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "editor/state.h"
#include "runtime/number_text.h"
#include "runtime/program.h"
#include "tests/harness.h"

namespace ulpa::test {
namespace {

constexpr int kExports = 100;
constexpr int kMovesPerExport = 100;
constexpr int kPassesPerMove = 100;  // 100 x 100 x 100: a million passes

// Peak resident set of this process, in kB.
long peak_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The sim host, checking each file as it is closed: the picture is on the
// screen then, without the arrow, which comes back only after the close.
class CheckingHost : public platform::sim::SimHost {
public:
    using SimHost::SimHost;
    platform::Machine* pc = nullptr;
    std::vector<runtime::Real> answers;
    int exports = 0;
    long first_peak = 0, last_peak = 0;  // at the second export, and at the last

    int file_close(int handle) override {
        int code = SimHost::file_close(handle);
        EXPECT_EQ(code, 0);
        check(read_file("ulpa.bas"));
        ++exports;
        // The first two exports each take their own ways through the libraries
        // (the first makes ulpa.bas, the second replaces it), and the heap's
        // touched pages settle with them; from there on nothing may grow.
        if (exports >= 2) (exports == 2 ? first_peak : last_peak) = peak_kb();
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
                int v = pc->vga.at(10 * c, 40 + 10 * r);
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
    platform::Machine pc(host);
    host.pc = &pc;
    host.attach(pc);
    const int code = runtime::run_program(pc, "ULPA", editor::ulpa_main);

    EXPECT_EQ(code, 0);
    EXPECT_EQ(host.exports, kExports);
    std::printf("[ soak     ] peak resident set: %ld kB at the second export, %ld kB at the last\n", host.first_peak,
                host.last_peak);
    EXPECT_EQ(host.last_peak, host.first_peak) << "the process grew while the editor ran";
}

}  // namespace
}  // namespace ulpa::test
