// ulpa-sim: the editor on a simulated PC, driven by a script.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "apps/cli.h"
#include "apps/editor_start.h"
#include "apps/sim_cli.h"
#include "editor/start.h"
#include "machine/machine.h"
#include "hosts/script_text.h"
#include "hosts/sim/sim_host.h"

namespace {

using namespace ulpa::machine;
using namespace ulpa::hosts;

// The message on standard error, after the transcript so far, so that the
// two read in order; the exit code.
int fail(int code, const std::string& message) {
    static_cast<void>(ulpa::apps::output_written("ulpa-sim"));
    std::cerr << "ulpa-sim: " << message << "\n";
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    ulpa::apps::SimCommandLine line;
    int exit_code = 0;
    if (!ulpa::apps::read_sim_command_line(argc, argv, line, exit_code)) return exit_code;
    ulpa::editor::Start start;
    bool is_new = false;
    if (!ulpa::apps::editor_start("ulpa-sim", line.open_path, line.undo, start, is_new)) return 2;
    const std::string& script_path = line.script_path;

    const std::string script_name = printable(script_path == "-" ? "<stdin>" : script_path);
    auto script_error = [&](int line, const std::string& message) {
        return fail(2, script_name + ": " + (line > 0 ? "line " + std::to_string(line) + ": " : "") + message);
    };
    sim::ScriptFile source;
    if (int err = source.open(script_path))
        return ulpa::apps::usage_error("ulpa-sim", "cannot read script '" + script_name + "': " + std::strerror(err));
    std::istream file(&source);
    std::istream* script = &file;
    // A script file that can be read twice is checked whole before the program
    // starts; one from a pipe or standard input is checked as it comes.
    if (script_path != "-" && file.tellg() == std::streampos(0)) {
        if (auto error = sim::check_script(file)) return script_error(error->line, error->message);
        file.clear();
        file.seekg(0);
    }

    sim::SimHost host(*script, line.options, stdout);
    // A recorded session names the picture it started with in its first
    // line, and says when it was made with undo.
    try {
        const sim::ScriptHeader header = host.script_header();
        if (const auto& picture = header.picture) {
            if (line.open_path) return script_error(0, "the script opens a picture of its own; --open cannot be given with it");
            start.picture = ulpa::hosts::open_start_picture("ulpa-sim", *picture);
            if (!start.picture) return 2;
            start.save_file = *picture;
        }
        if (header.undo) start.undo = true;
    } catch (const sim::ScriptFailed& f) {
        return script_error(f.error.line, f.error.message);
    }
    Machine pc(host, sim::fitting_for(line.options));
    int code = 0;
    try {
        code = ulpa::editor::run(pc, start);
    } catch (const sim::ScriptEnded&) {
        return fail(3, "the script ran out while the program was still running");
    } catch (const sim::ScriptFailed& f) {
        return script_error(f.error.line, f.error.message);
    } catch (const sim::OutputFailed& f) {
        return f.line > 0 ? script_error(f.line, f.message) : fail(2, f.message);
    }
    // A transcript that did not reach its file is a failure, whatever the program's end.
    if (!ulpa::apps::output_written("ulpa-sim")) return code == 0 ? 1 : code;
    return code;
}

