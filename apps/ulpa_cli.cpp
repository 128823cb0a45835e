/*
 * Goes through the arguments once, left to right, and fills an EditorCommandLine with the file,
 * the recording and the undo switch. The first argument that asks for the help or the version, or
 * that is wrong, ends the pass, so what stands after it is not looked at. No file is opened or
 * compared here: main does that afterwards with the names gathered.
 */
#include "apps/ulpa_cli.h"

#include "apps/cli.h"
#include "hosts/script_text.h"
#include "ulpa_version.h"

namespace ulpa::apps {

namespace {

constexpr char kUsage[] =
    "Usage: ulpa [OPTIONS] [FILE]\n"
    "Paints a picture of 64 x 44 cells in 16 colours in a window; S or T saves\n"
    "it as a BASIC program that draws it again. Without FILE the picture starts\n"
    "black and is saved as ulpa.bas in the current directory; with FILE, a\n"
    "picture saved before, the editor starts with that picture and saves it\n"
    "back to FILE. A FILE that does not exist yet starts black, and the first\n"
    "save makes it. The window's title names the file, the time of its last\n"
    "save, and * while the picture has changed since.\n"
    "\n"
    "Options:\n"
    "  --record SCRIPT  write the session to SCRIPT as it goes, as an ulpa-sim\n"
    "                   script that replays it: to show how a picture was made,\n"
    "                   or to report a fault with the input that shows it\n"
    "  --undo           Ctrl+Z undoes the last stroke of the left button, Ctrl+Y\n"
    "                   redoes it (the last 1000 strokes); without it the editor\n"
    "                   has no undo, as it never had\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "  --               end of the options: FILE may begin with -\n"
    "\n"
    "Exit status: 0 when the editor ended normally; 255 after a failure report\n"
    "(also when the display is lost); 1 when standard output cannot take the\n"
    "help or the version; 2 for a bad command line, a FILE that is unreadable or\n"
    "refused or cannot be made (no such folder), or a SCRIPT that cannot be\n"
    "written.\n";

}  // namespace

// Expects a fresh `line`: a record or file already set in it would count as the first of two. When
// the result is false, `line` may be partly filled.
bool read_editor_command_line(int argc, char** argv, EditorCommandLine& line, int& exit_code) {
    auto refuse = [&](const std::string& message) { return refused("ulpa", exit_code, message); };
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options_done && arg == "--") {
            // Only the first -- is swallowed; after it `-- --undo` names a FILE called --undo, and
            // a second -- is an operand too.
            options_done = true;
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            // A lone - is too short for this branch and counts as FILE, while a word with one
            // dash, such as -x, does come here.
            LongOption option(arg);
            if (option.name == "--record") {
                if (line.record) return refuse("--record given twice");
                // The value is taken before it is looked at. An empty one, as in --record "", is
                // refused, so a record that is set always has a name in it.
                if (!option.take_value(argc, argv, i) || option.value.empty())
                    return refuse("--record needs a file name");
                line.record = option.value;
                continue;
            }
            // The tests below compare the name alone, so without this check --undo=no would switch
            // undo on.
            if (option.has_value && (option.name == "--help" || option.name == "--version" || option.name == "--undo"))
                return refuse(option.name + " takes no value");
            if (option.name == "--help") return answered("ulpa", exit_code, kUsage);
            if (option.name == "--undo") {
                line.undo = true;
                continue;
            }
            if (option.name == "--version") return answered("ulpa", exit_code, ULPA_VERSION_TEXT("ulpa"));
            return refuse("unknown option '" + hosts::printable(option.name) + "'");
        } else if (!take_operand(line.file, arg)) {
            return refuse("only one FILE may be given");
        }
    }
    return true;
}

}  // namespace ulpa::apps
