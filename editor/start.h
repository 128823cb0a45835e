// What the editor starts with, and the one entry point that runs it: the
// mains, the tests and the benchmarks each fill in a Start and hand it over.
// The place for the program's options.
#pragma once

#include <optional>
#include <string>

#include "picture/canvas.h"

namespace ulpa::machine {
class Machine;
}

namespace ulpa::editor {

struct Start {
    // Painted cell for cell right after the screen mode is set; none, and the
    // canvas starts black.
    std::optional<picture::Canvas> picture;
    // What the file to save holds, where that is not `picture`: the editor
    // started again on a picture with changes not yet saved (the page's Undo
    // switch, a picture brought back after an end without a save) still knows
    // them for changes.
    std::optional<picture::Canvas> file_holds;
    // Where the export saves: the current directory's ulpa.bas, as it always
    // has, or the file the picture was opened from.
    std::string save_file = "ulpa.bas";
    // The module the run-time failure report names.
    std::string module = "ULPA";
    // Ctrl+Z and Ctrl+Y undo and redo strokes (editor/undo.h); off, the
    // editor takes only the keys it always took.
    bool undo = false;
};

// Runs the editor on `pc` from `start` and returns its exit code (0, or 255
// after a failure report), as runtime::run_program does.
int run(machine::Machine& pc, const Start& start);

}  // namespace ulpa::editor
