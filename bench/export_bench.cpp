// One complete export: the point size answered at the prompt, ulpa.bas
// written (and flushed to the disk) in a fresh directory. Once on the disk of
// the temporary directory, once in memory (/dev/shm) where the flush costs
// nothing: the difference is the file system's share.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "editor/state.h"
#include "machine/keys.h"
#include "machine/machine.h"
#include "hosts/sim/sim_host.h"
#include "runtime/pc.h"
#include "runtime/program.h"
#include "runtime/screen.h"

namespace {

using namespace ulpa;

benchmark::State* running = nullptr;

// A painted picture with the arrow on it, then export after export.
void exports() {
    runtime::set_screen_mode();
    editor::state = editor::State{};
    editor::draw_palette();
    for (int i = 0; i < 64 * 44; i += 7)
        runtime::fill_rectangle(i % 64 * 10, 40 + i / 64 * 10, i % 64 * 10 + 9, 49 + i / 64 * 10, i % 16);
    editor::state.colour = 12;
    editor::draw_colour_strip();
    editor::state.x = 333;
    editor::state.y = 222;
    editor::show_pointer();
    auto& pc = runtime::pc();
    const editor::Start start;
    for (auto _ : *running) {
        machine::type_key(pc, machine::key_for_char('5'));
        machine::type_key(pc, *machine::key_by_name("Enter"));
        editor::export_picture(start.save_file);
    }
}

void export_in(benchmark::State& state, const std::filesystem::path& base) {
    if (!std::filesystem::is_directory(base)) {
        state.SkipWithError("no such directory");
        return;
    }
    const auto previous = std::filesystem::current_path();
    std::string dir = (base / "ulpa-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("no temporary directory");
        return;
    }
    std::filesystem::current_path(dir);
    std::istringstream no_script;
    hosts::sim::SimHost host(no_script, {}, nullptr);
    machine::Machine pc(host, host.fitting());
    running = &state;
    const int code = runtime::run_program(pc, "ULPA", exports);
    if (code != 0) state.SkipWithError("the export failed");
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
}
void BM_Export(benchmark::State& state) { export_in(state, std::filesystem::temp_directory_path()); }
void BM_ExportInMemory(benchmark::State& state) { export_in(state, "/dev/shm"); }
BENCHMARK(BM_Export)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExportInMemory)->Unit(benchmark::kMicrosecond);

}  // namespace
