// What the editor starts with, from the options of a session: the one place
// an editor::Start is filled in, for the window, ulpa-sim and the page alike.
#pragma once

#include <optional>

#include "editor/start.h"
#include "picture/canvas.h"
#include "session/options.h"

namespace ulpa::session {

// `picture` is what the options' picture file held, read by the host (none
// for a new picture, or for no file: the black canvas saved as ulpa.bas).
inline editor::Start editor_start(const Options& options, std::optional<picture::Canvas> picture) {
    editor::Start start;
    if (options.picture) {
        start.save_file = options.picture->path;
        if (!options.picture->fresh) start.picture = std::move(picture);
    }
    start.undo = options.undo;
    return start;
}

}  // namespace ulpa::session
