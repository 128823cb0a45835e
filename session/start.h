// What the editor starts with, from the options of a session: the one place
// an editor::Start is filled in, for the window, ulpa-sim and the page alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "editor/start.h"
#include "picture/canvas.h"
#include "session/options.h"
#include "session/text.h"

namespace ulpa::session {

// Whether the picture file `file` names a PNG: an image to take the cells
// of, never a picture program to read or write.
inline bool names_png(std::string_view file) { return has_ending(file, ".png"); }

// The picture program that the picture of the PNG `file` saves to: beside
// it, its ending replaced, "pics/logo.png" "pics/logo.bas".
inline std::string program_beside(std::string_view file) {
    return std::string(file.substr(0, file.size() - 4)) + ".bas";
}

// The file the editor saves the options' picture to: the file itself, or
// for an opened PNG the picture program beside it.
inline std::string save_file_of(const PictureFile& file) {
    return !file.fresh && names_png(file.path) ? program_beside(file.path) : file.path;
}

// `picture` is what the options' picture file held, read by the host (none
// for a new picture, or for no file: the black canvas saved as ulpa.bas).
inline editor::Start editor_start(const Options& options, std::optional<picture::Canvas> picture) {
    editor::Start start;
    if (options.picture) {
        start.save_file = save_file_of(*options.picture);
        if (!options.picture->fresh) start.picture = std::move(picture);
    }
    start.undo = options.undo;
    return start;
}

}  // namespace ulpa::session
