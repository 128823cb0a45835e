// ulpa-sim: the editor on a simulated PC, driven by a script.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "apps/cli.h"
#include "apps/start_picture.h"
#include "editor/state.h"
#include "platform/machine.h"
#include "platform/sim/sim_host.h"
#include "runtime/program.h"
#include "ulpa_version.h"

namespace {

using namespace ulpa::platform;

constexpr char kUsage[] =
    "Usage: ulpa-sim [OPTIONS] SCRIPT\n"
    "Runs the ulpa picture editor on a simulated PC, with mouse, keyboard and\n"
    "screen driven by SCRIPT (a file, or - for standard input). The console\n"
    "transcript goes to standard output; ulpa.bas is written to the current\n"
    "directory (with --open, FILE).\n"
    "\n"
    "Options:\n"
    "  --no-mouse            no mouse driver is installed\n"
    "  --no-vga              the display cannot provide mode 12h\n"
    "  --disk-free BYTES     the disk takes at most BYTES bytes of file data\n"
    "  --dos-fail OP:CODE    every DOS call OP (create, write, close) fails with\n"
    "                        DOS error CODE; once for each OP\n"
    "  --final-dump FILE     write the screen to FILE (dump format) as the\n"
    "                        program ends\n"
    "  --open FILE           start with the picture saved in FILE (a picture\n"
    "                        program that ulpa-view --check accepts) and save\n"
    "                        it back to FILE instead of ulpa.bas\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n"
    "\n"
    "Script commands, one a line (# starts a comment):\n"
    "  mouse X Y [B]   the mouse is at (X, Y) with buttons B (1 left, 2 right, 4 middle)\n"
    "  pass [N]        let the program take N more mouse samples (default 1)\n"
    "  key NAME        one key: a character, Esc, Enter, Backspace, Tab, Space, Del,\n"
    "                  Ins, Home, End, Left, Right, Up, Down, PgUp, PgDn, F1..F12,\n"
    "                  Ctrl+C, Ctrl+Break, or code A S\n"
    "  type TEXT       each character of TEXT as a key\n"
    "  shot FILE       the screen as a 640 x 480 PNG\n"
    "  dump FILE       the screen's colour indices as text\n"
    "\n"
    "Exit status: the program's own (0, or 255 after a failure report); 2 for a\n"
    "bad command line or script, or a FILE of --open that is missing, unreadable\n"
    "or refused; 3 when the script ran out first.\n";

int usage_error(const std::string& message) { return ulpa::apps::usage_error("ulpa-sim", message); }

bool parse_unsigned(std::string_view s, unsigned long long& out) {
    return ulpa::apps::parse_whole_number(s, ~0ULL, out);
}

}  // namespace

int main(int argc, char** argv) {
    sim::Options options;
    std::string script_path;
    bool have_script = false;
    std::string open_path;
    bool have_open = false;

    for (int i = 1; i < argc; ++i) {
        ulpa::apps::LongOption option(argv[i]);
        const std::string& arg = option.name;
        const std::string& value = option.value;
        const bool has_value = option.has_value;
        auto take_value = [&] { return option.take_value(argc, argv, i); };
        if (arg == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--version") {
            std::cout << ULPA_VERSION_TEXT("ulpa-sim");
            return 0;
        } else if (arg == "--no-mouse" && !has_value) {
            options.no_mouse = true;
        } else if (arg == "--no-vga" && !has_value) {
            options.no_vga = true;
        } else if (arg == "--disk-free") {
            unsigned long long bytes = 0;
            if (!take_value() || !parse_unsigned(value, bytes))
                return usage_error("--disk-free needs a number of bytes");
            options.disk_free = bytes;
        } else if (arg == "--dos-fail") {
            if (!take_value()) return usage_error("--dos-fail needs OP:CODE");
            auto colon = value.find(':');
            unsigned long long code = 0;
            if (colon == std::string::npos || !parse_unsigned(value.substr(colon + 1), code) || code < 1 ||
                code > 255)
                return usage_error("--dos-fail needs OP:CODE with CODE a DOS error from 1 to 255");
            std::string op = value.substr(0, colon);
            std::optional<int>* slot = op == "create" ? &options.fail_create
                                       : op == "write" ? &options.fail_write
                                       : op == "close" ? &options.fail_close
                                                       : nullptr;
            if (!slot) return usage_error("--dos-fail: OP must be create, write or close");
            if (slot->has_value()) return usage_error("--dos-fail " + op + " given twice");
            *slot = static_cast<int>(code);
        } else if (arg == "--final-dump") {
            if (!take_value() || value.empty()) return usage_error("--final-dump needs a file name");
            options.final_dump = value;
        } else if (arg == "--open") {
            if (have_open) return usage_error("--open given twice");
            if (!take_value() || value.empty()) return usage_error("--open needs a file name");
            open_path = value;
            have_open = true;
        } else if (arg != "-" && arg.rfind("-", 0) == 0) {
            return usage_error("unknown option '" + arg + "'");
        } else if (have_script) {
            return usage_error("only one SCRIPT may be given");
        } else {
            script_path = arg;
            have_script = true;
        }
    }
    if (!have_script) return usage_error("no SCRIPT given");
    if (have_open && !ulpa::apps::open_start_picture("ulpa-sim", open_path)) return 2;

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

    sim::SimHost host(std::move(script), options, stdout);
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
