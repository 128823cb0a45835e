// One write of a recovery beside the floor of an atomic, synced save, in one
// run, on the disk of the temporary directory: the session's keeper after a
// change (the picture program made from the record, the store's checks of
// its folder, the file replaced as a save replaces one, flushed with its
// folder) against the least such a save can do with the same bytes (a new
// file under a fixed name beside the target, written, flushed, renamed into
// place, the folder flushed). The two take turns, so that both meet the disk
// as it is at the time; each figure is the median.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/record.h"
#include "hosts/recovery_files.h"
#include "picture/writer.h"
#include "session/recovery.h"
#include "session/session.h"

namespace {

using namespace ulpa;
using Clock = std::chrono::steady_clock;

// The floor: write, flush, rename, flush the folder.
bool floor_save(const std::string& dir, const std::string& bytes) {
    const std::string temp = dir + "/floor.tmp", target = dir + "/floor.bas";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok && ::rename(temp.c_str(), target.c_str()) == 0;
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ok = ::fsync(dfd) == 0 && ok;
        ::close(dfd);
    }
    return ok;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_RecoveryWrite(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "ulpa-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return state.SkipWithError("no temporary directory");
    {
        picture::Canvas start{};
        for (std::size_t i = 0; i < editor::Record::kCells; i += 7) start[i / 64][i % 64] = static_cast<std::uint8_t>(i % 16);
        editor::record.start(&start, nullptr);
        session::Session session("ulpa", editor::record);
        session.edit(dir + "/cat.bas", false);
        hosts::RecoveryFiles store(dir + "/state/ulpa", hosts::recovery_key(dir + "/cat.bas"));
        session::Recovery recovery(store, "", {});
        session.keep_with(&recovery);
        std::vector<double> ours_us, floor_us;
        std::size_t n = 0;
        for (auto _ : state) {
            // A change to keep: one cell a new colour, as a stroke leaves it.
            const std::size_t cell = n++ % editor::Record::kCells;
            editor::record.put(cell, (editor::record.cell(cell) + 1) & 15);
            const auto a = Clock::now();
            recovery.settled(session);
            const auto b = Clock::now();
            const std::string bytes = picture::picture_program(editor::record.cells(), 10);
            const auto c = Clock::now();
            if (!floor_save(dir, bytes)) return state.SkipWithError("the floor's save failed");
            const auto d = Clock::now();
            if (recovery.failed()) return state.SkipWithError("the recovery was not written");
            ours_us.push_back(std::chrono::duration<double, std::micro>(b - a).count());
            floor_us.push_back(std::chrono::duration<double, std::micro>(d - c).count());
        }
        const double ours = median(ours_us), floor = median(floor_us);
        state.counters["us"] = ours;
        state.counters["floor_us"] = floor;
        state.counters["x_floor"] = ours / floor;
        state.counters["writes"] = static_cast<double>(recovery.writes());
        state.SetLabel("goal: x_floor <= 1.5");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RecoveryWrite)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
