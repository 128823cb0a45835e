// ulpa: the picture editor in a window on the desktop.
//
// Without FILE the canvas starts black and the picture is saved as ulpa.bas in
// the current directory; with FILE the editor starts with the picture saved
// there and saves back to it, or, when there is no such file yet, with a black
// canvas that the first save puts there. FILE is read, and refused, before any
// window opens. With --record SCRIPT the session goes to SCRIPT as it is made.
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include "apps/editor_start.h"
#include "apps/ulpa_cli.h"
#include "editor/start.h"
#include "machine/machine.h"
#include "hosts/recorder.h"
#include "hosts/script_text.h"
#include "hosts/sdl/sdl_host.h"
#include "ulpa_version.h"

int main(int argc, char** argv) {
    ulpa::apps::EditorCommandLine line;
    int exit_code = 0;
    if (!ulpa::apps::read_editor_command_line(argc, argv, line, exit_code)) return exit_code;
    ulpa::editor::Start start;
    bool is_new = false;
    if (!ulpa::apps::editor_start("ulpa", line.file, line.undo, start, is_new)) return 2;

    ulpa::hosts::FileScript script;
    std::optional<ulpa::hosts::Recorder> recorder;
    if (line.record) {
        // The recording must not take the place of the picture it starts with.
        std::error_code same_error;
        if (line.file && std::filesystem::equivalent(*line.record, *line.file, same_error)) {
            std::cerr << "ulpa: --record " << ulpa::hosts::printable(*line.record) << " would overwrite the picture "
                      << ulpa::hosts::printable(*line.file) << "\n";
            return 2;
        }
        std::string error;
        if (!script.open(*line.record, error)) {
            std::cerr << "ulpa: cannot write the recording " << ulpa::hosts::printable(*line.record) << ": " << error << "\n";
            return 2;
        }
        recorder.emplace(script, "ulpa " ULPA_VERSION, line.file, line.undo);
    }

    ulpa::hosts::sdl::SdlHost host;
    host.edit_picture(start.save_file, is_new, start.picture.value_or(ulpa::picture::Canvas{}));
    if (recorder) host.record_to(&*recorder);
    ulpa::machine::Machine pc(host);
    return ulpa::editor::run(pc, start);
}
