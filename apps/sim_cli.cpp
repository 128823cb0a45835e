/*
 * Reads ulpa-sim's words into a SimCommandLine: the faults and limits of the simulated PC go into
 * its options, the picture and undo settings beside them. Each word is split into name and value
 * at the top of the loop, and a chain of tests on the name picks the branch, which asks for a
 * value if it needs one. SCRIPT stays in a local until the loop has ended without an error. No
 * file is opened here; the caller does that with the paths it gets back.
 */
#include "apps/sim_cli.h"

#include <string_view>

#include "apps/cli.h"
#include "hosts/script_text.h"
#include "ulpa_version.h"

namespace ulpa::apps {

namespace {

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
    "                        program in the form the editor saves) and save\n"
    "                        it back to FILE instead of ulpa.bas; a FILE that\n"
    "                        does not exist yet starts empty and is made by the\n"
    "                        first save\n"
    "  --undo                Ctrl+Z undoes the last stroke, Ctrl+Y redoes it,\n"
    "                        as ulpa --undo\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n"
    "\n"
    "Script commands, one a line (# starts a comment):\n"
    "  mouse X Y [B]   the mouse is at (X, Y) with buttons B (1 left, 2 right, 4 middle)\n"
    "  pass [N]        let the program take N more mouse samples (default 1)\n"
    "  key NAME        one key: a character, Esc, Enter, Backspace, Tab, Space, Del,\n"
    "                  Ins, Home, End, Left, Right, Up, Down, PgUp, PgDn, F1..F12,\n"
    "                  Ctrl+A..Ctrl+Z, Ctrl+Break, or code A S\n"
    "  type TEXT       each character of TEXT as a key\n"
    "  shot FILE       the screen as a 640 x 480 PNG\n"
    "  dump FILE       the screen's colour indices as text\n"
    "  open FILE       first command only: start with the picture in FILE, as\n"
    "                  --open (\\\\ a backslash, \\xNN a byte in FILE)\n"
    "  undo            before every command but open: run with undo, as --undo\n"
    "  close           the user closes the window: the program ends there\n"
    "\n"
    "ulpa --record SCRIPT and the web page's Save session write such a script.\n"
    "\n"
    "A script file is checked whole before the program starts; a script on\n"
    "standard input is read as the program runs. Lines may be 65536 bytes long.\n"
    "\n"
    "Exit status: the program's own (0, or 255 after a failure report); 1 when\n"
    "standard output cannot be written; 2 for a bad command line, a script that\n"
    "is bad or cannot be read, a FILE of --open that is unreadable or refused or\n"
    "cannot be made (no such folder), or a shot or dump that cannot be written;\n"
    "3 when the script ran out first.\n";

bool refuse(int& exit_code, const std::string& message) { return refused("ulpa-sim", exit_code, message); }

// With the largest value as the limit, the 19 digits parse_whole_number allows are the real bound:
// 9999999999999999999 is below 2^64 - 1 = 18446744073709551615, so the sum cannot wrap. Twenty
// digits are refused even where the number would fit.
bool parse_unsigned(std::string_view s, unsigned long long& out) { return parse_whole_number(s, ~0ULL, out); }

}  // namespace

bool read_sim_command_line(int argc, char** argv, SimCommandLine& line, int& exit_code) {
    std::optional<std::string> script;
    for (int i = 1; i < argc; ++i) {
        // A word that does not begin with "--" is left whole, so a SCRIPT called a=b.txt reaches
        // `arg` with its "=" intact.
        LongOption option(argv[i]);
        const std::string& arg = option.name;
        const std::string& value = option.value;
        const bool has_value = option.has_value;
        // Fills option.value, which `value` refers to, so branches call this before they read
        // `value`. The next word is taken as it stands, even if it looks like an option: "--open
        // --undo" names a file "--undo".
        auto take_value = [&] { return option.take_value(argc, argv, i); };
        if (arg == "--help") {
            // Words after --help are not looked at, but a bad word before it has already ended the
            // reading with exit code 2.
            return answered("ulpa-sim", exit_code, kUsage);
        } else if (arg == "--version") {
            return answered("ulpa-sim", exit_code, ULPA_VERSION_TEXT("ulpa-sim"));
        } else if (arg == "--no-mouse" && !has_value) {
            // "--no-mouse=1" does not get here: with a value, this flag and the two below fall
            // through to the unknown-option branch.
            line.options.no_mouse = true;
        } else if (arg == "--no-vga" && !has_value) {
            line.options.no_vga = true;
        } else if (arg == "--undo" && !has_value) {
            line.undo = true;
        } else if (arg == "--disk-free") {
            unsigned long long bytes = 0;
            // 0 is accepted, and a repeated --disk-free replaces the earlier number.
            if (!take_value() || !parse_unsigned(value, bytes))
                return refuse(exit_code, "--disk-free needs a number of bytes");
            line.options.disk_free = bytes;
        } else if (arg == "--dos-fail") {
            if (!take_value()) return refuse(exit_code, "--dos-fail needs OP:CODE");
            // "write:29" has its colon at 5, which gives the code 29 and the OP "write". In
            // "write:2:9" the code would be "2:9", refused for its second colon.
            auto colon = value.find(':');
            unsigned long long code = 0;
            // The npos test has to come first: npos + 1 wraps to 0, and substr(0) would take a
            // word without a colon whole as the code.
            if (colon == std::string::npos || !parse_unsigned(value.substr(colon + 1), code) || code < 1 ||
                code > 255)
                return refuse(exit_code, "--dos-fail needs OP:CODE with CODE a DOS error from 1 to 255");
            std::string op = value.substr(0, colon);
            // Points into line.options, so one store serves the three operations, and a slot that
            // already holds a value shows that its OP was given before.
            std::optional<int>* slot = op == "create" ? &line.options.fail_create
                                       : op == "write" ? &line.options.fail_write
                                       : op == "close" ? &line.options.fail_close
                                                       : nullptr;
            if (!slot) return refuse(exit_code, "--dos-fail: OP must be create, write or close");
            if (slot->has_value()) return refuse(exit_code, "--dos-fail " + hosts::printable(op) + " given twice");
            *slot = static_cast<int>(code);
        } else if (arg == "--final-dump") {
            if (!take_value() || value.empty()) return refuse(exit_code, "--final-dump needs a file name");
            line.options.final_dump = value;
        } else if (arg == "--open") {
            if (line.open_path) return refuse(exit_code, "--open given twice");
            if (!take_value() || value.empty()) return refuse(exit_code, "--open needs a file name");
            line.open_path = value;
        } else if (arg != "-" && arg.rfind("-", 0) == 0) {
            // A lone "-" passes as the script on standard input. "--" does not end the options
            // here but is refused as unknown, so a script whose name begins with "-" needs a path
            // in front, such as ./-a.
            return refuse(exit_code, "unknown option '" + hosts::printable(arg) + "'");
        } else if (!take_operand(script, arg)) {
            return refuse(exit_code, "only one SCRIPT may be given");
        }
    }
    if (!script) return refuse(exit_code, "no SCRIPT given");
    line.script_path = *script;
    return true;
}

}  // namespace ulpa::apps
