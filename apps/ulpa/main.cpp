// ulpa: the picture editor in a window on the desktop.
//
// Without FILE the canvas starts black and the picture is saved as ulpa.bas in
// the current directory; with FILE the editor starts with the picture saved
// there and saves back to it. FILE is read, and refused, before any window
// opens.
#include <filesystem>

#include "apps/start_picture.h"
#include "apps/ulpa_cli.h"
#include "editor/state.h"
#include "machine/machine.h"
#include "hosts/sdl/sdl_host.h"
#include "runtime/program.h"

int main(int argc, char** argv) {
    ulpa::apps::EditorCommandLine line;
    int exit_code = 0;
    if (!ulpa::apps::read_editor_command_line(argc, argv, line, exit_code)) return exit_code;
    if (line.file && !ulpa::apps::open_start_picture("ulpa", *line.file)) return 2;

    ulpa::hosts::sdl::SdlHost host;
    if (line.file) host.set_title(std::filesystem::path(*line.file).filename().string() + " - ulpa");
    ulpa::machine::Machine pc(host);
    return ulpa::runtime::run_program(pc, "ULPA", ulpa::editor::ulpa_main);
}
