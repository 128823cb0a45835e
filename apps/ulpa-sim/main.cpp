// ulpa-sim: the editor on a simulated PC, driven by a script.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "apps/cli.h"
#include "apps/sim_cli.h"
#include "apps/start_picture.h"
#include "editor/state.h"
#include "platform/machine.h"
#include "platform/sim/sim_host.h"
#include "runtime/program.h"

namespace {

using namespace ulpa::platform;

int usage_error(const std::string& message) { return ulpa::apps::usage_error("ulpa-sim", message); }

}  // namespace

int main(int argc, char** argv) {
    ulpa::apps::SimCommandLine line;
    int exit_code = 0;
    if (!ulpa::apps::read_sim_command_line(argc, argv, line, exit_code)) return exit_code;
    if (line.open_path && !ulpa::apps::open_start_picture("ulpa-sim", *line.open_path)) return 2;
    const std::string& script_path = line.script_path;

    std::string text;
    if (script_path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        std::ifstream in(script_path, std::ios::binary);
        if (!in) return usage_error("cannot read script '" + script_path + "': " + std::strerror(errno));
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::optional<sim::ScriptError> error;
    auto script = sim::parse_script(text, error);
    if (error) {
        std::cerr << "ulpa-sim: " << (script_path == "-" ? "<stdin>" : script_path) << ": line " << error->line
                  << ": " << error->message << "\n";
        return 2;
    }

    sim::SimHost host(std::move(script), line.options, stdout);
    Machine pc(host);
    host.attach(pc);
    int code = 0;
    try {
        code = ulpa::runtime::run_program(pc, "ULPA", ulpa::editor::ulpa_main);
    } catch (const sim::ScriptEnded&) {
        std::fflush(stdout);
        std::cerr << "ulpa-sim: the script ran out while the program was still running\n";
        return 3;
    } catch (const sim::OutputFailed& f) {
        std::fflush(stdout);
        std::cerr << "ulpa-sim: " << f.message << "\n";
        return 2;
    }
    std::fflush(stdout);
    return code;
}
