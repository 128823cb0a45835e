// ulpa: the picture editor in a window on the desktop.
//
// Without FILE the canvas starts black and the picture is saved as ulpa.bas in
// the current directory; with FILE the editor starts with the picture saved
// there and saves back to it. FILE is read, and refused, before any window
// opens.
#include <filesystem>

#include "apps/ulpa_cli.h"
#include "editor/start.h"
#include "hosts/picture_file.h"
#include "machine/machine.h"
#include "hosts/sdl/sdl_host.h"

int main(int argc, char** argv) {
    ulpa::apps::EditorCommandLine line;
    int exit_code = 0;
    if (!ulpa::apps::read_editor_command_line(argc, argv, line, exit_code)) return exit_code;
    ulpa::editor::Start start;
    if (line.file) {
        start.picture = ulpa::hosts::open_start_picture("ulpa", *line.file);
        if (!start.picture) return 2;
        start.save_file = *line.file;
    }

    ulpa::hosts::sdl::SdlHost host;
    if (line.file) host.set_title(std::filesystem::path(*line.file).filename().string() + " - ulpa");
    ulpa::machine::Machine pc(host);
    return ulpa::editor::run(pc, start);
}
