// Running the whole program in-process on the simulated PC, for tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

#include "editor/start.h"
#include "machine/machine.h"
#include "hosts/sim/sim_host.h"

namespace ulpa::test {

struct SimRun {
    int exit_code = -1;          // the program's, or 3 when the script ran out
    bool script_ended = false;   // the script ran out while the program ran
    std::string transcript;      // every console byte
    std::unique_ptr<std::istringstream> script;  // read by the host
    std::unique_ptr<hosts::sim::SimHost> host;
    std::unique_ptr<machine::Machine> pc;  // the machine as the program left it

    // Colour index at (x, y) as the program left the screen. The end clears
    // nothing in video memory, so this is the last picture.
    int pixel(int x, int y) const { return pc->adapter().at(x, y); }
};

// Runs the editor from `start` on `script` (the ulpa-sim language). Fails the
// test on a bad script.
SimRun run_editor(std::string_view script, hosts::sim::Options options = {}, const editor::Start& start = {});

// Runs any program entry on the simulated PC with `script` as its input.
SimRun run_entry(const std::function<void()>& entry, std::string_view script, hosts::sim::Options options = {});

// Runs `body` as a program that first sets the graphics mode.
SimRun run_in_graphics_mode(std::function<void()> body, std::string_view script = "");

// Script lines: the mouse at (x, y) with `buttons`, then `passes` samples.
std::string mouse_move(int x, int y, int buttons = 0, int passes = 1);

// Script lines: pick `colour` from its swatch, then press and release the
// left button at (x, y), which paints the cell there when y > 40.
std::string paint_at(int colour, int x, int y);

// Script lines for the editor's keys, each with the pass that takes it:
// Ctrl+Z, Ctrl+Y, Esc, and S answered with the point size `answer` and Enter.
inline constexpr char kUndoKeys[] = "key Ctrl+Z\npass\n";
inline constexpr char kRedoKeys[] = "key Ctrl+Y\npass\n";
inline constexpr char kEndKey[] = "key Esc\npass\n";
std::string save_keys(std::string_view answer);

// A fresh empty directory that is the current directory while it lives.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

std::string read_file(const std::filesystem::path& p);
void put_file(const std::filesystem::path& p, const std::string& bytes);

// A PNG file read back as 8-bit RGB, rows top first.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;  // 3 a pixel
    std::uint32_t at(int x, int y) const {
        const std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 3];
        return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    }
};
// False when the file is missing or not a PNG.
bool read_png(const std::filesystem::path& p, RgbImage& out);

// Where the PNG at `p`, read with libpng a row at a time, differs from the
// screen `vga` shows, each screen pixel `scale` x `scale` through the
// palette as it is now: the first pixel that differs, a wrong size, or
// anything libpng refuses or mends (a warning counts); "" when none does.
std::string png_differs_from_screen(const std::filesystem::path& p, const machine::Vga& vga, int scale);

// The names in a directory, sorted.
std::vector<std::string> names_in(const std::filesystem::path& dir);

// A second user, not root, for the rules that only hold for one. Made when
// missing; none (with the reason in `why`) unless the tests run as root.
struct OtherUser {
    uid_t uid;
    gid_t gid;
};
std::optional<OtherUser> other_user(std::string& why);

// Runs `check` in a child process with the user's ids, and the extra groups
// besides its own; its answer, empty for success, comes back as the result.
std::string as_user(const OtherUser& user, const std::vector<gid_t>& extra_groups,
                    const std::function<std::string()>& check);

// Runs `act` in a child process with the user's ids while the test goes on:
// another user at work beside it. What `act` keeps open (a lock, say) stays
// held until this goes.
class OtherUserAtWork {
public:
    OtherUserAtWork(const OtherUser& user, const std::function<std::string()>& act);
    ~OtherUserAtWork();
    OtherUserAtWork(const OtherUserAtWork&) = delete;
    OtherUserAtWork& operator=(const OtherUserAtWork&) = delete;
    // Empty when `act` did all it meant to, else why not.
    const std::string& answer() const { return answer_; }

private:
    pid_t pid_ = -1;
    int done_ = -1;
    std::string answer_;
};

// A kernel setting for the length of one test, put back afterwards. The
// setting is the whole machine's, so a test run beside this one (the
// sanitizer build's, another checkout's) would see it, or put back its own
// value under this one's feet: while any Sysctl lives in this process, no
// other process's Sysctl does.
class Sysctl {
public:
    Sysctl(const char* path, const char* value);
    ~Sysctl();
    Sysctl(const Sysctl&) = delete;
    Sysctl& operator=(const Sysctl&) = delete;
    bool set() const { return set_; }

private:
    const char* path_;
    std::string old_;
    bool set_ = false;
    bool held_ = false;
};

// One whole save through the POSIX file service: 0, or the DOS error of the
// first call that failed.
int save(const std::string& name, std::string_view bytes);

// The file itself, not what a link leads to.
struct stat stat_of(const char* path);

// Runs the ulpa-sim binary with `args` (shell words) in the current directory;
// stdout is captured, stderr too when asked.
struct Command {
    int exit_code;
    std::string out;
    std::string err;
};
// `prefix` goes before the binary (a command that runs it as another user).
Command run_sim_binary(const std::string& args, const std::string& script, const std::string& prefix = "");

// Runs `command_line` through the shell in the current directory, with
// standard output and standard error captured.
Command run_command(const std::string& command_line);

// What every program's --version prints after its name and version: the
// copyright line of LICENSE and the licence it names.
inline constexpr std::string_view kLicenceLines =
    "Copyright (c) 2026 The ulpa developers\n"
    "Released under the MIT licence; it comes without any warranty.\n";

}  // namespace ulpa::test
