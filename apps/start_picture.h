// Opening a saved picture program as the picture the editor starts with, for
// the programs that take one on their command line.
#pragma once

#include <iostream>
#include <string>
#include <string_view>

#include "editor/state.h"
#include "viewer/picture_program.h"

namespace ulpa::apps {

// The file at `path` read as `ulpa-view --check` reads it; the editor's next
// start paints it. False after saying on standard error, in the reader's own
// words, why the file cannot be opened. The editor's export then saves back
// to `path`.
inline bool open_start_picture(std::string_view program, const std::string& path) {
    viewer::PictureProgram picture;
    std::string error;
    if (!viewer::load_picture_program(path, picture, error)) {
        std::cerr << program << ": " << error << "\n";
        return false;
    }
    editor::start_with(picture.colours, path);
    return true;
}

}  // namespace ulpa::apps
