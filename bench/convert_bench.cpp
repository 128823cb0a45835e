// What converting a 640 x 480 PNG (a screenshot of the editor with a cell of
// every colour scattered over it, the hardest picture to compress) to a
// picture program costs: the whole conversion, and beside it the PNG decode
// alone, which libpng does; and the time to start ulpa-convert at all (its
// --version, a fork and exec and exit), measured in the same run.
//
// Goal: the conversion well under the start, x_start below 0.5: nobody waits
// for the conversion itself.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <vector>
#include <string>

#include "hosts/image.h"
#include "hosts/png_file.h"
#include "hosts/sim/sim_host.h"
#include "machine/host.h"
#include "machine/machine.h"
#include "picture/writer.h"
#include "runtime/program.h"
#include "runtime/screen.h"

extern char** environ;

namespace {

using namespace ulpa;

// The screenshot, made once: random cells below the palette bar and its strip.
const std::string& screenshot() {
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "ulpa-bench-shot.png").string();
        std::istringstream no_script;
        hosts::sim::SimHost host(no_script, {}, nullptr);
        machine::Machine pc(host, host.fitting());
        runtime::run_program(pc, "ULPA", [] {
            runtime::set_screen_mode();
            std::mt19937 random(1);
            for (int i = 0; i < 16; ++i) runtime::fill_rectangle(40 * i, 0, 40 * i + 39, 39, i);
            runtime::fill_rectangle(0, 0, 639, 5, 15);  // the colour strip, by which the bar is known too
            for (int r = 0; r < 44; ++r)
                for (int c = 0; c < 64; ++c)
                    runtime::fill_rectangle(10 * c, 40 + 10 * r, 10 * c + 9, 49 + 10 * r, static_cast<int>(random() % 16));
        });
        std::string error;
        if (!hosts::write_png(p, machine::video(pc), 1, error)) p.clear();
        return p;
    }();
    return path;
}

bool convert(const std::string& path) {
    hosts::PngCells image;
    std::string error;
    if (!hosts::read_png_cells(path, {}, image, error)) return false;
    benchmark::DoNotOptimize(picture::picture_program(image.cells, 10));
    return true;
}

// Takes the decoded rows and does nothing with them.
class Decoded : public hosts::RgbaRows {
public:
    bool size(int, int) override { return true; }
    void row(const std::uint8_t* rgba) override { benchmark::DoNotOptimize(rgba); }
};

// Nanoseconds from fork to the exit of `ulpa-convert --version`, its output
// thrown away; the median of a few, so one slow start does not decide.
double start_ns() {
    std::vector<double> took;
    for (int i = 0; i < 21; ++i) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char program[] = ULPA_CONVERT_BINARY;
        char version[] = "--version";
        char* argv[] = {program, version, nullptr};
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) return 0;
        int status = 0;
        waitpid(pid, &status, 0);
        took.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
        posix_spawn_file_actions_destroy(&actions);
    }
    std::sort(took.begin(), took.end());
    return took[took.size() / 2];
}

void BM_DecodePng640x480(benchmark::State& state) {
    const std::string& path = screenshot();
    if (path.empty()) return state.SkipWithError("no screenshot");
    for (auto _ : state) {
        Decoded rows;
        std::string error;
        if (!hosts::read_png(path, rows, error)) return state.SkipWithError(error.c_str());
    }
    state.SetLabel("the floor: libpng alone");
}
BENCHMARK(BM_DecodePng640x480)->Unit(benchmark::kMicrosecond);

void BM_ConvertPng640x480(benchmark::State& state) {
    const std::string& path = screenshot();
    if (path.empty()) return state.SkipWithError("no screenshot");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (!convert(path)) return state.SkipWithError("the conversion failed");
    const double convert_ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    const double start_figure = start_ns();
    if (start_figure <= 0) return state.SkipWithError("ulpa-convert did not start");
    state.counters["start_us"] = start_figure / 1000;
    state.counters["x_start"] = convert_ns / start_figure;
    state.SetLabel("goal: x_start below 0.5 (the conversion well under starting ulpa-convert)");
}
BENCHMARK(BM_ConvertPng640x480)->Unit(benchmark::kMicrosecond);

}  // namespace
