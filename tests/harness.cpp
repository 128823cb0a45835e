#include "tests/harness.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "editor/state.h"
#include "runtime/program.h"
#include "runtime/screen.h"

namespace ulpa::test {

SimRun run_entry(void (*entry)(), std::string_view script, platform::sim::Options options) {
    std::optional<platform::sim::ScriptError> error;
    auto commands = platform::sim::parse_script(script, error);
    SimRun run;
    if (error) {
        ADD_FAILURE() << "bad script, line " << error->line << ": " << error->message;
        return run;
    }
    run.host = std::make_unique<platform::sim::SimHost>(std::move(commands), options, nullptr);
    run.host->keep_transcript();
    run.pc = std::make_unique<platform::Machine>(*run.host);
    run.host->attach(*run.pc);
    try {
        run.exit_code = runtime::run_program(*run.pc, "ULPA", entry);
    } catch (const platform::sim::ScriptEnded&) {
        run.script_ended = true;
        run.exit_code = 3;
    }
    run.transcript = run.host->transcript();
    return run;
}

SimRun run_editor(std::string_view script, platform::sim::Options options) {
    return run_entry(editor::ulpa_main, script, std::move(options));
}

namespace {
std::function<void()> graphics_body;
}

SimRun run_in_graphics_mode(std::function<void()> body, std::string_view script) {
    graphics_body = std::move(body);
    return run_entry(
        [] {
            runtime::set_screen_mode();
            graphics_body();
        },
        script);
}

std::string mouse_move(int x, int y, int buttons, int passes) {
    return "mouse " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(buttons) + "\npass " +
           std::to_string(passes) + "\n";
}

std::string paint_at(int colour, int x, int y) {
    return mouse_move(40 * colour + 20, 20, 1, 2) + mouse_move(x, y, 1, 2) + mouse_move(x, y, 0, 2);
}

TempDir::TempDir() {
    previous_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "ulpa-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Command run_sim_binary(const std::string& args, const std::string& script) {
    {
        std::ofstream("script.txt", std::ios::binary) << script;
    }
    return run_command(std::string(ULPA_SIM_BINARY) + " " + args);
}

Command run_command(const std::string& command_line) {
    const std::string cmd = command_line + " > out.bin 2> err.txt";
    const int status = std::system(cmd.c_str());
    Command c{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file("out.bin"), read_file("err.txt")};
    std::filesystem::remove("out.bin");
    std::filesystem::remove("err.txt");
    return c;
}

}  // namespace ulpa::test
