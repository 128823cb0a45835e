// What a PNG of the screen costs, as a user gets one: `ulpa-view --png OUT.png
// --scale N` on a picture of 64 x 44 cells in random colours (the hardest to
// compress), the whole program from its start to the file flushed and in
// place; and beside it, in the same run and taking turns, the floor: the
// same pixels written by png_floor, a small program using zlib itself
// (bench/png_floor.cpp). Each figure is the median of the runs; the pixels
// of both files are read back and must be the same.
//
// Goals: at scales 4 to 16 within 1.5 times the floor's time, at scale 1
// (where starting the program is most of it) within 3 times; at every
// scale within 1.2 times the floor's size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "hosts/image.h"
#include "hosts/picture_file.h"
#include "machine/machine.h"
#include "machine/null_host.h"
#include "picture/writer.h"
#include "viewer/draw.h"

extern char** environ;

namespace {

using namespace ulpa;

// The picture, the screen it draws as a dump for the floor, in a folder
// made once and removed at the end.
struct Files {
    std::filesystem::path dir, picture, dump;
    Files() = default;
    Files(Files&& other) noexcept : dir(std::move(other.dir)), picture(other.picture), dump(other.dump) { other.dir.clear(); }
    ~Files() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
};

const Files& files() {
    static const Files made = [] {
        Files f;
        std::string dir = (std::filesystem::temp_directory_path() / "ulpa-screen-png-XXXXXX").string();
        if (!::mkdtemp(dir.data())) return f;
        f.dir = dir;
        f.picture = f.dir / "random.bas";
        f.dump = f.dir / "random.txt";
        std::mt19937 random(1);
        picture::Canvas cells{};
        for (auto& row : cells)
            for (auto& c : row) c = static_cast<std::uint8_t>(random() % 16);
        const std::string text = picture::picture_program(cells, 10);
        std::string error;
        if (!hosts::write_whole_file(f.picture, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, error))
            return Files{};
        picture::PictureProgram program;
        if (!hosts::load_picture_program(f.picture, program, error)) return Files{};
        machine::NullHost host;
        machine::Machine pc(host);
        viewer::run_viewer(pc, program, false);
        if (!hosts::write_dump(f.dump, pc.adapter(), error)) return Files{};
        return f;
    }();
    return made;
}

// Seconds from the spawn of `argv` to its exit, its output thrown away; a
// negative number when it failed.
double run_seconds(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The pixels of a PNG as RGB, read with libpng as any other program would;
// empty when it cannot be read.
std::vector<std::uint8_t> pixels_of(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    return rgb;
}

void BM_ScreenPng(benchmark::State& state) {
    const Files& f = files();
    if (f.dir.empty()) return state.SkipWithError("cannot make the picture");
    const int scale = static_cast<int>(state.range(0));
    const std::string ours = (f.dir / "ours.png").string(), floor = (f.dir / "floor.png").string();
    const std::string scale_text = std::to_string(scale);
    std::vector<double> ours_s, floor_s;
    for (auto _ : state) {
        for (int round = 0; round < 15; ++round) {
            const double a = run_seconds({ULPA_VIEW_BINARY, "--png", ours, "--scale", scale_text, f.picture.string()});
            const double b = run_seconds({PNG_FLOOR_BINARY, f.dump.string(), scale_text, floor});
            if (a < 0 || b < 0) return state.SkipWithError("ulpa-view or png_floor failed");
            ours_s.push_back(a);
            floor_s.push_back(b);
        }
    }
    const std::vector<std::uint8_t> ours_pixels = pixels_of(ours);
    if (ours_pixels.empty() || ours_pixels != pixels_of(floor)) return state.SkipWithError("the two PNGs differ in their pixels");
    const double ours_ms = median(ours_s) * 1000, floor_ms = median(floor_s) * 1000;
    const auto ours_kb = static_cast<double>(std::filesystem::file_size(ours)) / 1000;
    const auto floor_kb = static_cast<double>(std::filesystem::file_size(floor)) / 1000;
    state.counters["ms"] = ours_ms;
    state.counters["floor_ms"] = floor_ms;
    state.counters["x_floor"] = ours_ms / floor_ms;
    state.counters["KB"] = ours_kb;
    state.counters["floor_KB"] = floor_kb;
    state.counters["x_size"] = ours_kb / floor_kb;
    state.SetLabel(scale == 1 ? "goal: x_floor <= 3, x_size <= 1.2" : "goal: x_floor <= 1.5, x_size <= 1.2");
}
BENCHMARK(BM_ScreenPng)->Arg(1)->Arg(4)->Arg(10)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
