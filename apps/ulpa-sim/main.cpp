// ulpa-sim: the editor on a simulated PC, driven by a script.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "apps/editor_start.h"
#include "apps/recovery.h"
#include "editor/record.h"
#include "editor/start.h"
#include "hosts/script_text.h"
#include "hosts/sim/sim_host.h"
#include "machine/machine.h"
#include "session/command_line.h"
#include "session/exit_status.h"
#include "session/session.h"

namespace {

using namespace ulpa::machine;
using namespace ulpa::hosts;
using ulpa::session::Program;

const ulpa::session::ProgramText kText{
    .program = Program::Sim,
    .usage = "Usage: ulpa-sim [OPTIONS] SCRIPT\n"
             "Runs the ulpa picture editor on a simulated PC, with mouse, keyboard and\n"
             "screen driven by SCRIPT (a file, or - for standard input). The console\n"
             "transcript goes to standard output; ulpa.bas is written to the current\n"
             "directory (with --open or --new, FILE; with --open FILE.png, FILE.bas).\n",
    .operands = "SCRIPT",
    .min_operands = 1,
    .max_operands = 1,
    .too_few = "no SCRIPT given",
    .too_many = "only one SCRIPT may be given",
    .epilogue = "Script commands, one a line (# starts a comment):\n"
                "  mouse X Y [B]   the mouse is at (X, Y) with buttons B (1 left, 2 right, 4 middle)\n"
                "  pass [N]        let the program take N more mouse samples (default 1, at most 1000000)\n"
                "  key NAME        one key: a character, Esc, Enter, Backspace, Tab, Space, Del,\n"
                "                  Ins, Home, End, Left, Right, Up, Down, PgUp, PgDn, F1..F12,\n"
                "                  Ctrl+A..Ctrl+Z, Ctrl+Break, or code A S\n"
                "  type TEXT       each character of TEXT as a key\n"
                "  shot FILE       the screen as a 640 x 480 PNG\n"
                "  dump FILE       the screen's colour indices as text\n"
                "  close           the user closes the window: the program ends there\n"
                "\n"
                "ulpa --record SCRIPT and the web page's Save session write such a script.\n"
                "\n"
                "A script file is checked whole before the program starts; a script on\n"
                "standard input is read as the program runs. Lines may be 65536 bytes long.\n",
};

// The message on standard error, after the transcript so far, so that the
// two read in order; the exit code.
int fail(int code, const std::string& message) {
    static_cast<void>(ulpa::session::output_written(Program::Sim));
    return ulpa::session::failed(Program::Sim, code, message);
}

}  // namespace

int main(int argc, char** argv) {
    namespace session = ulpa::session;
    session::Options options;
    int exit_code = 0;
    if (!session::read_command_line(kText, argc, argv, options, exit_code)) return exit_code;
    const std::string& script_path = options.operands.front();

    const std::string script_name = printable(script_path == "-" ? "<stdin>" : script_path);
    // "s.sim: line 2", or the script alone where no line is to blame.
    const auto in_script = [&](int line) {
        return line > 0 ? script_name + ": line " + std::to_string(line) : script_name;
    };
    auto script_error = [&](int line, const std::string& message) {
        return fail(session::kRefused, in_script(line) + ": " + message);
    };
    sim::ScriptFile source;
    if (int err = source.open(script_path))
        return session::usage_error(Program::Sim, "cannot read script '" + script_name + "': " + std::strerror(err));
    std::istream file(&source);
    std::istream* script = &file;
    // A script file that can be read twice is checked whole before the program
    // starts; one from a pipe or standard input is checked as it comes.
    if (script_path != "-" && file.tellg() == std::streampos(0)) {
        if (auto error = sim::check_script(file)) return script_error(error->line, error->message);
        file.clear();
        file.seekg(0);
    }

    sim::SimHost host(*script, options.pc, stdout);
    // A recorded session starts as it did: its header lines are options,
    // taken after the command line's.
    try {
        host.script_header(options);
    } catch (const sim::ScriptFailed& f) {
        return script_error(f.error.line, f.error.message);
    }
    host.set_options(options.pc);
    // A picture the header names is the script's, kept to the folder like
    // its other names; one the command line names is the user's own.
    const int header_line = std::max(options.given_at[std::size_t(session::OptionId::Open)],
                                     options.given_at[std::size_t(session::OptionId::New)]);
    const bool scripts_picture = header_line > 0;
    ulpa::editor::Start start;
    // The session around the editor, as the window has it; nothing of it is
    // shown but, with --recovery-dir, the recovery's word at the end. Every
    // change is written as it ends, so that a run writes the same each time.
    session::Session editing("ulpa-sim", ulpa::editor::record);
    const ReadRules rules{.reach = scripts_picture && !options.pc.allow_outside ? Reach::InFolder : Reach::Anywhere,
                          .quote_contents = !scripts_picture};
    if (!ulpa::apps::editor_start(Program::Sim, options, start, editing, rules,
                                  scripts_picture ? "ulpa-sim: " + in_script(header_line) : std::string()))
        return session::kRefused;
    if (options.picture && options.picture->fresh) host.make_folders_for(options.picture->path);
    if (options.picture && !scripts_picture) host.users_own_picture(start.save_file);
    std::optional<ulpa::apps::RecoveryAround> recovery;
    if (options.recovery_dir) {
        const std::string key = recovery_key(start.save_file);
        recovery.emplace(*options.recovery_dir, key,
                         "its recovery is " + printable(recovery_path(*options.recovery_dir, key)),
                         session::RecoveryTiming{});
        recovery->keep(editing);
    }
    host.use_session(&editing);
    Machine pc(host, host.fitting());
    int code = 0;
    try {
        code = ulpa::editor::run(pc, start);
    } catch (const sim::ScriptEnded&) {
        return fail(session::kScriptRanOut, "the script ran out while the program was still running");
    } catch (const sim::ScriptFailed& f) {
        return script_error(f.error.line, f.error.message);
    } catch (const sim::OutputFailed& f) {
        return fail(session::kNotWritten, (f.line > 0 ? in_script(f.line) + ": " : std::string()) + f.message);
    }
    // A transcript that did not reach its file is a failure, whatever the program's end.
    if (!session::output_written(Program::Sim)) return code == 0 ? session::kNotWritten : code;
    return code;
}
