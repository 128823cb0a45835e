// A saved picture program read from the disk, for the programs that take one
// on their command line: ulpa-view shows it, ulpa and ulpa-sim start with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "picture/canvas.h"
#include "picture/reader.h"

namespace ulpa::hosts {

// The file at `path` read and checked. False with a message for the user in
// `error`, which begins with the path: "ulpa.bas: No such file or directory",
// "ulpa.bas: line 2, column 13: ...".
bool load_picture_program(const std::string& path, picture::PictureProgram& program, std::string& error);

// The picture of the file at `path`, read as `ulpa-view --check` reads it, for
// the editor to start with. None after saying on standard error, after
// `program` and in the reader's own words, why the file cannot be opened.
std::optional<picture::Canvas> open_start_picture(std::string_view program, const std::string& path);

}  // namespace ulpa::hosts
