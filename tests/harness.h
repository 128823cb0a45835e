// Running the whole program in-process on the simulated PC, for tests.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "platform/sim/sim_host.h"

namespace ulpa::test {

struct SimRun {
    int exit_code = -1;          // the program's, or 3 when the script ran out
    bool script_ended = false;   // the script ran out while the program ran
    std::string transcript;      // every console byte
    std::unique_ptr<platform::sim::SimHost> host;
    std::unique_ptr<platform::Machine> pc;  // the machine as the program left it

    // Colour index at (x, y) as the program left the screen. The end clears
    // nothing in video memory, so this is the last picture.
    int pixel(int x, int y) const { return pc->vga.at(x, y); }
};

// Runs the editor on `script` (the ulpa-sim language). Fails the test on a bad script.
SimRun run_editor(std::string_view script, platform::sim::Options options = {});

// Runs any program entry on the simulated PC with `script` as its input.
SimRun run_entry(void (*entry)(), std::string_view script, platform::sim::Options options = {});

// Runs `body` as a program that first sets the graphics mode.
SimRun run_in_graphics_mode(std::function<void()> body, std::string_view script = "");

// Script lines: the mouse at (x, y) with `buttons`, then `passes` samples.
std::string mouse_move(int x, int y, int buttons = 0, int passes = 1);

// Script lines: pick `colour` from its swatch, then press and release the
// left button at (x, y), which paints the cell there when y > 40.
std::string paint_at(int colour, int x, int y);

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

// Runs the ulpa-sim binary with `args` (shell words) in the current directory;
// stdout is captured, stderr too when asked.
struct Command {
    int exit_code;
    std::string out;
    std::string err;
};
Command run_sim_binary(const std::string& args, const std::string& script);

// Runs `command_line` through the shell in the current directory, with
// standard output and standard error captured.
Command run_command(const std::string& command_line);

}  // namespace ulpa::test
